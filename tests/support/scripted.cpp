#include "tests/support/scripted.h"

#include "datafile/cp437.h"

namespace zorval {

namespace {

// One line of a picture: the characters' glyphs, the blanks at its end left out.
std::string pictureLine(const std::string& characters) {
  std::string line;
  std::size_t kept = 0;  // bytes of line up to its last character that is not a blank
  for (const char c : characters) {
    const auto character = static_cast<std::uint8_t>(c);
    line += character == 0 ? utf8(U'\u2400') : utf8(cp437ToUnicode(character));
    if (character != ' ') kept = line.size();
  }
  line.resize(kept);
  return line + "\n";
}

// A picture ends with its last line that is not empty.
std::string withoutBlankRowsAtTheEnd(std::string picture) {
  while (picture.size() >= 2 && picture.ends_with("\n\n")) picture.pop_back();
  return picture;
}

}  // namespace

std::string screenRows(const TextPage& page, int first, int last, int firstColumn, int lastColumn) {
  std::string picture = "\n";
  for (int row = first; row <= last; ++row) {
    picture += pictureLine(page.rowText(row).substr(static_cast<std::size_t>(firstColumn - 1),
                                                    static_cast<std::size_t>(lastColumn - firstColumn + 1)));
  }
  return withoutBlankRowsAtTheEnd(picture);
}

std::string screenRows(const GraphicsScreen& screen, int first, int last, int firstColumn, int lastColumn) {
  if (lastColumn < 0) lastColumn = screen.cellColumns;
  std::string picture = "\n";
  for (int row = first; row <= last; ++row) {
    std::string characters;
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const char c = screen.textAt(row, column);
      characters.push_back(c == 0 ? ' ' : c);
    }
    picture += pictureLine(characters);
  }
  return withoutBlankRowsAtTheEnd(picture);
}

ScriptedFrontEnd::ScriptedFrontEnd(std::vector<std::string> keys) {
  for (std::string& k : keys) key(std::move(k));
}

void ScriptedFrontEnd::key(std::string k) { keys_.push_back(Queued{std::move(k), false}); }

void ScriptedFrontEnd::line(std::string_view typed) {
  keys(typed);
  key("\r");
}

void ScriptedFrontEnd::keys(std::string_view characters) {
  for (const char c : characters) key(std::string(1, c));
}

void ScriptedFrontEnd::burst(std::string_view characters) {
  for (std::size_t i = 0; i < characters.size(); ++i) keys_.push_back(Queued{std::string(1, characters[i]), i > 0});
}

std::string ScriptedFrontEnd::take() {
  std::string k = std::move(keys_.front().key);
  keys_.pop_front();
  emptyPolls_ = 0;
  return k;
}

void ScriptedFrontEnd::discardWaitingKeys(const Console&) {
  while (!keys_.empty() && keys_.front().typedAhead) {
    keys_.pop_front();
    ++discarded_;
  }
}

std::string ScriptedFrontEnd::pollKey(const Console&) {
  if (keys_.empty()) {
    // A loop that polls on and on without a key would never end a test: stop it here.
    if (++emptyPolls_ > kMaxEmptyPolls) throw ScriptExhausted{};
    return {};
  }
  return take();
}

std::string ScriptedFrontEnd::waitKey(const Console& console) {
  snapshots_.push_back(snap(console));
  if (keys_.empty()) throw ScriptExhausted{};
  return take();
}

void ScriptedFrontEnd::present(const Console& console) { presented_ = snap(console); }

Snapshot ScriptedFrontEnd::snap(const Console& console) const {
  Snapshot s;
  s.mode = console.mode();
  s.page = console.page(console.visiblePage());
  if (console.mode() != ScreenMode::text) s.graphics = console.graphics();
  s.cursorRow = console.cursorRow();
  s.cursorColumn = console.cursorColumn();
  return s;
}

}  // namespace zorval
