#include "tests/support/scripted.h"

namespace zorval {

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
