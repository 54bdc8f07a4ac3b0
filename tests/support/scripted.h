// The scripted front end: keys come from a list; every wait for a key records a snapshot of
// what the display shows, so tests can check rows and columns exactly. A screen is checked
// as a picture: screenRows() gives the rows it covers as text, to compare whole with a raw
// string literal of those rows.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace zorval {

// Rows first to last of a text page as a picture: each row one line of UTF-8 (code page 437
// cells as the glyphs the screen draws), its blanks at the end left out, every line ended
// by "\n", and one "\n" before the first so that a raw string literal of the rows can open
// on a line of its own. Blank rows at the end are left out as well: the picture ends with
// the last row that shows something (a range of blank rows gives "\n"). A cell of code 0
// shows as U+2400 (the symbol for NUL), so that it is never taken for a blank. With
// firstColumn and lastColumn, only those columns.
std::string screenRows(const TextPage& page, int first, int last, int firstColumn = 1,
                       int lastColumn = kTextColumns);
// The text cells of a graphics screen in the same form (a cell with no text is a blank).
std::string screenRows(const GraphicsScreen& screen, int first, int last, int firstColumn = 1,
                       int lastColumn = -1);

// The scripted front end has no keys left: the run ends cleanly where it stands.
struct ScriptExhausted {};

// What the display showed when the program waited for a key.
struct Snapshot {
  ScreenMode mode = ScreenMode::text;
  TextPage page;              // the visible text page
  GraphicsScreen graphics;    // the graphics screen, in a graphics mode
  int cursorRow = 1;
  int cursorColumn = 1;
  // Row text (1 to 25) as 80 characters of code page 437.
  std::string row(int r) const { return page.rowText(r); }
  // The text from a column onward of a row, length characters.
  std::string text(int r, int column, std::size_t length) const { return row(r).substr(column - 1, length); }
  // Rows first to last of the text page as a picture (see screenRows).
  std::string rows(int first, int last) const { return screenRows(page, first, last); }
  // The same for columns firstColumn to lastColumn of those rows.
  std::string rows(int first, int last, int firstColumn, int lastColumn) const {
    return screenRows(page, first, last, firstColumn, lastColumn);
  }
};

class ScriptedFrontEnd : public FrontEnd {
 public:
  ScriptedFrontEnd() = default;
  explicit ScriptedFrontEnd(std::vector<std::string> keys);

  // Queues one key (one character, or an extended key from extendedKey()).
  void key(std::string k);
  // Queues the characters of a typed line followed by ENTER.
  void line(std::string_view typed);
  // Queues several keys given as characters: "1yY\r".
  void keys(std::string_view characters);
  // Queues keys typed in one burst: the first arrives when the program waits for it, the
  // others are already waiting when the program next looks, so discardWaitingKeys() drops
  // them. Keys queued otherwise arrive one at a time, each when the program waits for it.
  void burst(std::string_view characters);

  std::string pollKey(const Console& console) override;
  std::string waitKey(const Console& console) override;
  void discardWaitingKeys(const Console& console) override;
  void present(const Console& console) override;
  void beep() override { ++beeps_; }
  bool canShowCells(int rows, int columns) const override { return rows <= rows_ && columns <= columns_; }

  // The size of the terminal it stands for (80 x 25 unless set).
  void setCells(int rows, int columns) { rows_ = rows; columns_ = columns; }
  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  const Snapshot& last() const { return snapshots_.back(); }
  int beeps() const { return beeps_; }
  std::size_t keysLeft() const { return keys_.size(); }
  // Keys dropped by discardWaitingKeys().
  std::size_t keysDiscarded() const { return discarded_; }
  // Polls that found no key since the last key was taken (a waiting loop that spins shows here).
  std::size_t emptyPolls() const { return emptyPolls_; }
  // pollKey throws ScriptExhausted once this many polls in a row found no key, so that a
  // loop polling an empty script ends the run instead of hanging the test.
  static constexpr std::size_t kMaxEmptyPolls = 1'000'000;
  // What the display showed at the last present() (the state after long work or at the end).
  const Snapshot& presented() const { return presented_; }

 private:
  Snapshot snap(const Console& console) const;

  struct Queued {
    std::string key;
    bool typedAhead = false;  // already waiting when the key before it was taken
  };
  std::string take();

  std::deque<Queued> keys_;
  std::size_t discarded_ = 0;
  std::vector<Snapshot> snapshots_;
  int beeps_ = 0;
  int rows_ = 25;
  int columns_ = 80;
  std::size_t emptyPolls_ = 0;
  Snapshot presented_;
};

}  // namespace zorval
