#include "tests/support/scripted.h"

namespace zorval {

ScriptedFrontEnd::ScriptedFrontEnd(std::vector<std::string> keys) : keys_(keys.begin(), keys.end()) {}

void ScriptedFrontEnd::key(std::string k) { keys_.push_back(std::move(k)); }

void ScriptedFrontEnd::line(std::string_view typed) {
  keys(typed);
  keys_.emplace_back("\r");
}

void ScriptedFrontEnd::keys(std::string_view characters) {
  for (const char c : characters) keys_.emplace_back(1, c);
}

std::string ScriptedFrontEnd::pollKey(const Console&) {
  if (keys_.empty()) {
    // A loop that polls on and on without a key would never end a test: stop it here.
    if (++emptyPolls_ > kMaxEmptyPolls) throw ScriptExhausted{};
    return {};
  }
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  emptyPolls_ = 0;
  return k;
}

std::string ScriptedFrontEnd::waitKey(const Console& console) {
  snapshots_.push_back(snap(console));
  if (keys_.empty()) throw ScriptExhausted{};
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  emptyPolls_ = 0;
  return k;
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
