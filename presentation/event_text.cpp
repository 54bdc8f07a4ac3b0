// The texts of an event: see event_text.h.
#include "presentation/event_text.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/format.h"

namespace zorval {
namespace {

constexpr std::string_view kMissingTime = "--:--";
constexpr std::string_view kMissingHeight = "---.-";

}  // namespace

std::string twoDigits(int value) {
  std::string digits = std::to_string(std::abs(value));
  if (digits.size() == 1) digits.insert(digits.begin(), '0');
  return digits;
}

std::string eventTimeText(const TideEvent& event) {
  if (isTimeMissing(event)) return std::string(kMissingTime);
  return formatUsing("\\\\:\\\\", std::vector<FormatItem>{twoDigits(event.hour), twoDigits(event.minute)});
}

std::string eventHeightText(const TideEvent& event) {
  if (isHeightMissing(event)) return std::string(kMissingHeight);
  return formatUsing("+##.#", std::vector<FormatItem>{event.height});
}

}  // namespace zorval
