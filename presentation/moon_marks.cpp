// The moon marks: see moon_marks.h.
#include "presentation/moon_marks.h"

namespace zorval {
namespace {

// Code page 437 shade blocks of the moon marks.
constexpr char kLightShade = static_cast<char>(176);
constexpr char kDarkShade = static_cast<char>(178);

}  // namespace

MoonMarks makeMoonMarks() {
  MoonMarks marks;
  marks[1] = {kDarkShade, kDarkShade};    // new moon
  marks[2] = {kDarkShade, kLightShade};   // first quarter
  marks[3] = {kLightShade, kLightShade};  // full moon
  marks[4] = {kLightShade, kDarkShade};   // third quarter
  return marks;
}

}  // namespace zorval
