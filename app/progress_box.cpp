#include "app/progress_box.h"

#include <string>

namespace zorval {
namespace {

// Code page 437 characters of the box and the bar.
constexpr char kTopLeft = '\xDA';      // 218
constexpr char kTopRight = '\xBF';     // 191
constexpr char kBottomLeft = '\xC0';   // 192
constexpr char kBottomRight = '\xD9';  // 217
constexpr char kHorizontal = '\xC4';   // 196
constexpr char kVertical = '\xB3';     // 179
constexpr char kLightShade = '\xB0';   // 176, the empty bar
constexpr char kDarkShade = '\xB2';    // 178, the filled bar

constexpr int kBarRow = 12;
constexpr int kBarColumn = 30;

void printRow(Console& console, int row, int column, const std::string& text) {
  console.moveCursor(row, column);
  console.print(text);
  console.endLine();
}

}  // namespace

void showProgressBox(Console& console) {
  console.clearScreen();
  console.setWindow();
  console.setColour(7, 0);
  printRow(console, 5, 27, "***** WORKING HARD *****");
  printRow(console, 11, 28, kTopLeft + std::string(22, kHorizontal) + kTopRight);
  printRow(console, 12, 28, kVertical + (" " + std::string(20, kLightShade) + " ") + kVertical);
  printRow(console, 13, 28, kBottomLeft + std::string(22, kHorizontal) + kBottomRight);
  console.moveCursor(14, 28);
  console.print("0%");
  console.moveCursor(14, 49);
  console.print("100%");
  console.endLine();
  console.setColour(15, 0);
  console.present();
}

void ProgressBar::hourScanned(int eventsAccepted) {
  const int length = progressBarLength(eventsAccepted, dayCount_);
  printRow(console_, kBarRow, kBarColumn, std::string(static_cast<std::size_t>(length), kDarkShade));
  // The cells only change when the length does; show the screen then.
  if (length != shownLength_) {
    shownLength_ = length;
    console_.present();
  }
}

}  // namespace zorval
