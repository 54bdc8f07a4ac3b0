#include "console/console.h"

#include <algorithm>
#include <stdexcept>

namespace zorval {
namespace {

constexpr std::size_t kLongestInputLine = 255;  // characters a line input accepts
constexpr int kHighCellRows = 30;               // text rows at 640 x 480 (cells of 8 x 16)
constexpr int kLowCellRows = 25;                // text rows at 640 x 200 (cells of 8 x 8)

void require(bool condition, const char* what) {
  if (!condition) throw std::out_of_range(what);
}

}  // namespace

Console::Console(FrontEnd& frontEnd) : frontEnd_(frontEnd) {}

int Console::lastRow() const { return mode() == ScreenMode::text ? kTextRows : graphics_.cellRows; }

// ---- Screen set-up ----

void Console::setTextMode(int activePage, int visiblePage) {
  require(activePage >= 0 && activePage < kTextPages, "setTextMode: active page");
  require(visiblePage >= 0 && visiblePage < kTextPages, "setTextMode: visible page");
  if (mode() != ScreenMode::text) {
    graphics_.setMode(ScreenMode::text);
    for (TextPage& page : pages_) page = TextPage{};
  }
  activePage_ = activePage;
  visiblePage_ = visiblePage;
  top_ = 1;
  bottom_ = kTextRows - 1;
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
}

bool Console::setGraphicsMode(ScreenMode newMode) {
  if (newMode == ScreenMode::text) {
    setTextMode();
    return true;
  }
  const int rows = newMode == ScreenMode::graphicsHigh ? kHighCellRows : kLowCellRows;
  if (!frontEnd_.canShowCells(rows, kTextColumns)) return false;
  graphics_.setMode(newMode);
  top_ = 1;
  bottom_ = graphics_.cellRows - 1;
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  return true;
}

void Console::setColour(int foreground, int background) {
  require(foreground >= 0 && foreground <= 15, "setColour: foreground");
  require(background >= 0 && background <= 7, "setColour: background");
  foreground_ = foreground;
  background_ = background;
}

void Console::setWindow(int top, int bottom) {
  require(top >= 1 && top <= bottom && bottom <= lastRow(), "setWindow: rows");
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
  wrapPending_ = false;
}

void Console::setWindow() { setWindow(1, lastRow()); }

void Console::clearWindow() {
  blankRows(top_, bottom_);
  row_ = top_;
  column_ = 1;
  wrapPending_ = false;
}

void Console::clearScreen() {
  if (mode() == ScreenMode::text) {
    blankRows(1, kTextRows);
  } else {
    graphics_.clear();
  }
  row_ = top_;
  column_ = 1;
  wrapPending_ = false;
}

void Console::moveCursor(int row, int column) {
  require((row >= top_ && row <= bottom_) || row == lastRow(), "moveCursor: row outside the window");
  require(column >= 1 && column <= kTextColumns, "moveCursor: column");
  row_ = row;
  column_ = column;
  wrapPending_ = false;
}

// ---- Cells ----

void Console::writeCell(int row, int column, std::uint8_t character) {
  if (mode() == ScreenMode::text) {
    pages_[static_cast<std::size_t>(activePage_)].at(row, column) =
        Cell{character, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  } else {
    graphics_.cellText[static_cast<std::size_t>((row - 1) * graphics_.cellColumns + (column - 1))] = character;
  }
}

void Console::blankRows(int first, int last) {
  if (mode() == ScreenMode::text) {
    const Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
    TextPage& page = pages_[static_cast<std::size_t>(activePage_)];
    for (int row = first; row <= last; ++row) {
      for (int column = 1; column <= kTextColumns; ++column) page.at(row, column) = blank;
    }
  } else {
    const auto begin = graphics_.cellText.begin();
    std::fill(begin + (first - 1) * graphics_.cellColumns, begin + last * graphics_.cellColumns, std::uint8_t{0});
  }
}

// Every row of the window up by one; the bottom row blanked.
void Console::scrollWindow() {
  if (mode() == ScreenMode::text) {
    TextPage& page = pages_[static_cast<std::size_t>(activePage_)];
    const auto begin = page.cells.begin();
    std::copy(begin + top_ * kTextColumns, begin + bottom_ * kTextColumns, begin + (top_ - 1) * kTextColumns);
  } else {
    const auto begin = graphics_.cellText.begin();
    const int columns = graphics_.cellColumns;
    std::copy(begin + top_ * columns, begin + bottom_ * columns, begin + (top_ - 1) * columns);
  }
  blankRows(bottom_, bottom_);
  ++scrolls_;
}

void Console::putCharacter(std::uint8_t character) {
  if (wrapPending_) endLine();
  writeCell(row_, column_, character);
  if (column_ == kTextColumns) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

// ---- Printing ----

void Console::print(std::string_view text) {
  for (const char c : text) putCharacter(static_cast<std::uint8_t>(c));
}

void Console::printLine(std::string_view text) {
  print(text);
  endLine();
}

void Console::endLine() {
  wrapPending_ = false;
  column_ = 1;
  if (row_ >= top_ && row_ < bottom_) {
    ++row_;
    return;
  }
  // The bottom row of the window, or the last row below it: the window scrolls.
  scrollWindow();
  row_ = bottom_;
}

void Console::tab(int column) {
  require(column >= 1 && column <= kTextColumns, "tab: column");
  const int at = wrapPending_ ? kTextColumns + 1 : column_;
  if (at == column) return;
  if (at > column) {
    endLine();
    spaces(column - 1);
  } else {
    spaces(column - at);
  }
}

void Console::spaces(int count) {
  for (int i = 0; i < count; ++i) putCharacter(' ');
}

void Console::printNumber(const Number& value, bool lineEnd) {
  print(plainNumber(value));
  if (lineEnd) endLine();
}

void Console::printUsing(std::string_view format, std::span<const FormatItem> items, bool lineEnd) {
  print(formatUsing(format, items));
  if (lineEnd) endLine();
}

void Console::printUsing(std::string_view format, std::initializer_list<FormatItem> items, bool lineEnd) {
  printUsing(format, std::span<const FormatItem>(items.begin(), items.size()), lineEnd);
}

// ---- Input ----

Console::EchoedCell Console::echo(std::uint8_t character) {
  if (wrapPending_) endLine();
  const EchoedCell cell{row_, column_, scrolls_};
  putCharacter(character);
  return cell;
}

void Console::eraseEchoed(const EchoedCell& cell) {
  int row = cell.row;
  if (row >= top_ && row <= bottom_) {
    // Rows of the window moved up with every scroll since the character was written.
    const std::uint64_t moved = scrolls_ - cell.scrolls;
    if (moved > static_cast<std::uint64_t>(row - top_)) {
      row = top_;  // scrolled out of the window: the editing goes on at its top
      row_ = row;
      column_ = 1;
      wrapPending_ = false;
      return;
    }
    row -= static_cast<int>(moved);
  }
  row_ = row;
  column_ = cell.column;
  wrapPending_ = false;
  writeCell(row_, column_, ' ');
}

std::vector<InputItem> Console::inputLine(std::string_view prompt, PromptForm form, std::span<const ItemType> types) {
  if (types.empty()) throw std::invalid_argument("inputLine: no items to read");
  while (true) {
    print(prompt);
    if (form == PromptForm::questionMark) print("? ");
    std::string typed;
    std::vector<EchoedCell> echoed;
    while (true) {
      const std::string key = waitKey();
      if (key.size() != 1) continue;  // extended keys have no part in a typed line
      const auto c = static_cast<unsigned char>(key[0]);
      if (c == keycode::enter) break;
      if (c == keycode::backspace || c == 127) {
        if (!typed.empty()) {
          typed.pop_back();
          eraseEchoed(echoed.back());
          echoed.pop_back();
        }
      } else if (c == keycode::escape) {  // Escape takes back the whole line
        while (!typed.empty()) {
          typed.pop_back();
          eraseEchoed(echoed.back());
          echoed.pop_back();
        }
      } else if (c >= 32) {
        if (typed.size() == kLongestInputLine) {
          beep();  // the line is full
          continue;
        }
        typed += static_cast<char>(c);
        echoed.push_back(echo(c));
      }
    }
    endLine();
    ParsedLine parsed = parseInputLine(typed, types);
    if (parsed.status == LineParse::ok) return std::move(parsed.items);
    if (parsed.status == LineParse::overflow) printLine("Overflow");
    printLine("Redo from start");
  }
}

std::vector<InputItem> Console::inputLine(std::string_view prompt, PromptForm form,
                                          std::initializer_list<ItemType> types) {
  return inputLine(prompt, form, std::span<const ItemType>(types.begin(), types.size()));
}

std::string Console::pollKey() { return frontEnd_.pollKey(*this); }

std::string Console::waitKey() { return frontEnd_.waitKey(*this); }

void Console::discardWaitingKeys() { frontEnd_.discardWaitingKeys(*this); }

void Console::beep() { frontEnd_.beep(); }

void Console::present() { frontEnd_.present(*this); }

}  // namespace zorval
