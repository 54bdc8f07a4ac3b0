// The console: the text screen, the keyboard, the plain number form, formatted output and
// line input that every screen of the program goes through.
//
// Rows and columns count from 1. Output goes to the active page inside the text window;
// the front end shows the visible page (or the graphics screen in a graphics mode).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/format.h"
#include "console/frontend.h"
#include "console/graphics.h"
#include "console/screen.h"

namespace zorval {

// Prompt forms of the line input.
enum class PromptForm {
  questionMark,  // "? " follows the prompt
  plain,         // nothing follows the prompt
};

class Console {
 public:
  explicit Console(FrontEnd& frontEnd);

  // --- Screen set-up ---
  // 80 x 25 colour text mode with the given active and visible pages; leaves any graphics
  // mode; the window becomes rows 1 to 24 (as after every change of mode).
  void setTextMode(int activePage = 0, int visiblePage = 0);
  // Colour of the characters printed afterwards (foreground 0 to 15, background 0 to 7).
  void setColour(int foreground, int background);
  // Text window rows top to bottom; the cursor goes to column 1 of the top row.
  void setWindow(int top, int bottom);
  // The whole screen, rows 1 to 25, as the text window.
  void setWindow();
  // Blanks every row of the window; cursor to column 1 of its top row.
  void clearWindow();
  // Blanks the whole active page and any graphics; cursor to column 1 of the window's top row.
  void clearScreen();
  // Cursor to a cell; the row must lie in the window or be row 25.
  void moveCursor(int row, int column);

  // --- Printing ---
  // Code page 437 bytes, every byte one cell (bytes below 32 are glyphs too; line ends come
  // from printLine and endLine); the cursor ends behind them. Writing column 80 leaves the
  // cursor there with the wrap pending: the next character goes to column 1 of the next
  // row, and a line end then moves only once, so a full row never adds a blank one.
  void print(std::string_view text);
  void printLine(std::string_view text = {});   // print, then end the line
  void endLine();                               // end the line (scrolls on the window's bottom row)
  void tab(int column);                         // blanks up to column - 1 (ends the line first if past it)
  void spaces(int count);                       // prints count blanks
  void printNumber(const Number& value, bool lineEnd = false);  // plain number form
  // Prints items through a format of the format language.
  void printUsing(std::string_view format, std::span<const FormatItem> items, bool lineEnd = false);
  void printUsing(std::string_view format, std::initializer_list<FormatItem> items, bool lineEnd = false);

  // --- Input ---
  // Line input: prints the prompt (with "? " in the question-mark form), echoes the typed
  // line (Backspace edits it), and after ENTER ends the line and splits it into one item per
  // type. A refused answer prints "Overflow" (16-bit overflow) and "Redo from start" and asks
  // again; it never returns a refused answer.
  std::vector<InputItem> inputLine(std::string_view prompt, PromptForm form,
                                   std::span<const ItemType> types);
  std::vector<InputItem> inputLine(std::string_view prompt, PromptForm form,
                                   std::initializer_list<ItemType> types);
  // The next key without echo, or an empty text when none is waiting; never waits.
  std::string pollKey();
  // Waits for the next key without echo (blocking in the front end; no busy-waiting).
  std::string waitKey();
  // Drops the keys typed ahead and not yet read, so that the next key read is one typed
  // after this point.
  void discardWaitingKeys();
  // A short tone.
  void beep();
  // Shows the console as it stands now (the front end redraws).
  void present();

  // --- Graphics ---
  // Sets a graphics mode. Returns false, changing nothing, when the front end cannot show it.
  bool setGraphicsMode(ScreenMode mode);
  GraphicsScreen& graphics() { return graphics_; }
  const GraphicsScreen& graphics() const { return graphics_; }

  // --- State, for front ends and tests ---
  ScreenMode mode() const { return graphics_.mode; }
  const TextPage& page(int index) const { return pages_.at(index); }
  TextPage& page(int index) { return pages_.at(index); }
  int activePage() const { return activePage_; }
  int visiblePage() const { return visiblePage_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }
  // The last row of the screen, addressable outside the window: 25 in text mode, the
  // mode's cell rows in a graphics mode (30 at 640 x 480).
  int lastRow() const;
  // True when the last print filled column 80 and the next character wraps first.
  bool wrapPending() const { return wrapPending_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  FrontEnd& frontEnd() { return frontEnd_; }

 private:
  void putCharacter(std::uint8_t character);
  void scrollWindow();
  void blankRows(int first, int last);
  void writeCell(int row, int column, std::uint8_t character);
  // A character echoed by the line input: where it was written, and how often the window
  // had scrolled by then (a scroll moves the rows of the window up by one).
  struct EchoedCell {
    int row = 1;
    int column = 1;
    std::uint64_t scrolls = 0;
  };
  EchoedCell echo(std::uint8_t character);
  void eraseEchoed(const EchoedCell& cell);  // Backspace: that cell blanked, the cursor there

  FrontEnd& frontEnd_;
  std::array<TextPage, kTextPages> pages_{};
  GraphicsScreen graphics_{};
  int activePage_ = 0;
  int visiblePage_ = 0;
  int row_ = 1;
  int column_ = 1;
  int top_ = 1;
  int bottom_ = 25;
  int foreground_ = 15;
  int background_ = 0;
  bool cursorVisible_ = true;
  bool wrapPending_ = false;
  std::uint64_t scrolls_ = 0;  // scrolls of the window so far
};

}  // namespace zorval
