// The keyboard storm: the whole program driven by many thousands of random keys and typed
// lines, steered so that it passes through every screen, on a small catalogue in a fresh
// working directory. After each run: the program ended by its own ways only, no waiting loop
// polled on without a key, HISTORY.DAT still names a station of its list, and every
// prediction file the program wrote reads back.
//
// ZORVAL_STORM_SEED sets the seed (printed on failure), ZORVAL_STORM_KEYS the number of keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "console/console.h"
#include "datafile/items.h"
#include "tests/support/scripted.h"
#include "files/history.h"
#include "files/prediction_file.h"
#include "tests/storm/history_check.h"
#include "tests/support/workdir.h"
#include "traps/control.h"

namespace zorval {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::uint64_t kDefaultSeed = 0x5eed2026;
// Keys of the whole storm: fewer under the sanitizers, which make every run several times slower.
constexpr std::size_t kDefaultKeys = kSanitized ? 50'000 : 150'000;
// Polls without a key that a waiting loop may make before it takes one.
constexpr std::size_t kMostEmptyPolls = 16;
constexpr int kStationsPerList = 24;
// Answers in a row on one screen that show the program stuck there (with the odds of the
// answers planned, a screen that goes on at all goes on long before).
constexpr std::size_t kMostAnswers = 400;

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 0) : fallback;
}

// ---------------------------------------------------------------------------------------
// The catalogue: regions 1 to 5 with lists for subregions 1 to 3 (4,2 empty, 4,3 missing), notes for
// regions 1 to 4, reference stations of full, short, zero and unreadable constants.

std::string stationName(int region, int subregion, int n) {
  std::string name = "R" + std::to_string(region) + "S" + std::to_string(subregion) + " STATION ";
  if (n < 10) name += '0';
  name += std::to_string(n);
  if (n % 9 == 4) name += ", THE POINT";
  return name;
}

std::string referenceOf(int n) {
  switch (n) {
    case 13: return "SHORT";
    case 19: return "ZERO";
    case 23: return "MISSING";
    case 24: return "..";
    default: return n % 7 == 3 ? "Harbour" : "HARBOUR";
  }
}

std::string listFile(int region, int subregion) {
  ItemWriter w;
  for (int n = 1; n <= kStationsPerList; ++n) {
    const int sign = n % 6 == 1 ? -1 : 1;
    w.integer(1000 * region + 100 * subregion + n), w.text(stationName(region, subregion, n)), w.endRecord();
    w.text(referenceOf(n)), w.integer(40 + n % 3), w.integer((n * 2) % 60);
    w.integer(-71), w.integer(n % 60), w.integer(n % 3 - 1), w.endRecord();
    w.integer(n == 5 ? 1111 : (n * 7) % 60), w.integer(sign * (n % 2)), w.integer(n == 6 ? 1111 : n % 50);
    w.integer(90 + n), w.integer(n == 7 ? 1111 : n - 12), w.endRecord();
    w.integer(80 + n), w.integer(n == 8 ? 1111 : 12 - n), w.integer(std::vector{500, -330, 0, 1200}[n % 4]);
    w.integer(n % 5 == 0 ? 0 : (n == 22 ? 50 : n)), w.endRecord();
  }
  w.integer(0), w.text(""), w.endRecord();
  return w.content();
}

void writeCatalogue(const testing::WorkDirectory& dir) {
  for (int region = 1; region <= 5; ++region) {
    for (int subregion = 1; subregion <= 3; ++subregion) {
      if (region == 4 && subregion == 3) continue;  // its list file is missing
      if (region == 4 && subregion == 2) {          // a list without stations
        dir.write("SUBSTA/SUBREG.42", "0,\"\"\r\n");
        continue;
      }
      dir.write("SUBSTA/SUBREG." + std::to_string(region) + std::to_string(subregion), listFile(region, subregion));
    }
    if (region == 5) continue;  // no notes file: a station with a note ends the program
    ItemWriter notes;
    for (int k = 1; k <= 45; ++k) {
      notes.text("Note " + std::to_string(k) + " of region " + std::to_string(region) + (k % 4 ? "" : ", with a comma"));
      notes.endRecord();
    }
    dir.write("NOTES." + std::to_string(region), notes.content());
  }
  std::ifstream harbour(fs::path(ZORVAL_SOURCE_DIR) / "tests/engine/fixtures/REFSTA/Harbour.xhc", std::ios::binary);
  std::ostringstream constants;
  constants << harbour.rdbuf();
  ASSERT_FALSE(constants.str().empty()) << "the harbour constants fixture is missing";
  dir.write("REFSTA/HARBOUR.xhc", constants.str());
  dir.write("REFSTA/SHORT.xhc", "4000,0\r\n3000,100\r\n1000,900\r\n");
  std::string zero = "0,0\r\n";
  for (int k = 1; k <= 110; ++k) zero += "0,0\r\n";
  dir.write("REFSTA/ZERO.xhc", zero);
  dir.write("HISTORY.DAT", historyText(HistoryRecord{1, "1", stationName(1, 1, 1), 1}));
  dir.write("GOOD.PRD",
            "3,1,2024,2460369.5,2,\"STORED STATION\",\"mtr\",6\r\n"
            "3,12,1.5\r\n9,30,.2\r\n15,47,1.4\r\n21,58,.3\r\n4,1,1.6\r\n10,20,1111\r\n");
  // Copies of catalogue files under names a prediction may be shown from, or written to.
  dir.write("LIST.TXT", listFile(1, 1));
  dir.write("HISTORY.TXT", historyText(HistoryRecord{1, "1", stationName(1, 1, 1), 1}));
  dir.write("NOTES.TXT", "\"A note, with a comma\"\r\nAnother\r\n");
  dir.write("Copies/CONST.TXT", zero);
  dir.write("SHORT.PRD", "3,1,2024,2460369.5,2,\"STORED STATION\",\"ft\",9\r\n3,12,1.5\r\n");
  // Files without end: a FIFO that nobody writes, and a sparse file far larger than any
  // prediction file.
  dir.makeFifo("PIPE.PRD");
  dir.makeSparseFile("HUGE.PRD", 300LL << 20);
}

// The stand-in print spooler, first on PATH: lpstat names a ready queue, lp keeps each job.
class StandInSpooler {
 public:
  explicit StandInSpooler(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_ / "jobs");
    script("lpstat",
           "#!/bin/sh\necho 'scheduler is running'\necho 'system default destination: Storm'\n"
           "echo 'Storm accepting requests since Mon 01 Jan 2024 00:00:00'\n");
    script("lp", "#!/bin/sh\ncat > \"$(mktemp '" + (folder_ / "jobs").string() + "/job-XXXXXX')\"\n");
    if (const char* path = std::getenv("PATH")) saved_ = path;
    ::setenv("PATH", (folder_.string() + ":" + saved_).c_str(), 1);
  }
  ~StandInSpooler() { ::setenv("PATH", saved_.c_str(), 1); }
  StandInSpooler(const StandInSpooler&) = delete;
  StandInSpooler& operator=(const StandInSpooler&) = delete;

  std::vector<std::string> jobs() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_ / "jobs")) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      out.push_back(text.str());
    }
    return out;
  }

 private:
  void script(const std::string& name, const std::string& body) const {
    std::ofstream(folder_ / name) << body;
    ::chmod((folder_ / name).c_str(), 0755);
  }
  fs::path folder_;
  std::string saved_;
};

// ---------------------------------------------------------------------------------------
// The storm's keyboard: when the program waits and no key is queued, it looks at the screen
// and queues either an answer that moves on (most of the time) or random keys.

class StormKeyboard : public ScriptedFrontEnd {
 public:
  // What the catalogue offers: stations 1 to `stations` of a list are sensible picks, and
  // subregion answers 1 to `subregions`.
  struct Catalogue {
    int stations = 1;
    int subregions = 1;
  };
  StormKeyboard(std::mt19937_64& random, std::size_t budget, Catalogue catalogue)
      : random_(random), budget_(budget), catalogue_(catalogue) {}

  std::string waitKey(const Console& console) override {
    mostEmptyPolls_ = std::max(mostEmptyPolls_, emptyPolls());
    if (keysLeft() == 0) {
      if (taken_ >= budget_) throw ScriptExhausted{};
      plan(console);
    }
    ++taken_;
    std::string k = ScriptedFrontEnd::pollKey(console);
    if (k.empty()) throw ScriptExhausted{};  // cannot happen: a key was just queued
    return k;
  }

  std::size_t taken() const { return taken_; }
  std::size_t mostEmptyPolls() const { return std::max(mostEmptyPolls_, emptyPolls()); }
  const std::map<std::string, std::size_t>& screens() const { return screens_; }
  const std::optional<std::string>& fatal() const { return fatal_; }
  const std::optional<std::string>& stuck() const { return stuck_; }
  const std::string& stuckScreen() const { return stuckScreen_; }
  const std::vector<std::string>& filesWritten() const { return written_; }

 private:
  // Counts the answers planned on a screen, and notes a screen that took kMostAnswers in a row:
  // one that refuses every answer leaves the user no way on.
  void visit(const std::string& screen) {
    ++screens_[screen];
    inARow_ = screen == lastScreen_ ? inARow_ + 1 : 1;
    lastScreen_ = screen;
    if (inARow_ >= kMostAnswers) {
      stuckScreen_ = screen;
      stuck_ = screen + ":\n" + screenText_;
      throw ScriptExhausted{};  // the run cannot go on; the storm goes on with the next one
    }
  }
  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& options) { return options[static_cast<std::size_t>(below(static_cast<int>(options.size())))]; }

  std::string junkLine() {
    static const std::string kCharacters = "0123456789,,,  ..--++eEdDxXyYnNpPgGrRsSabcz\"\t;:/\\*#&%";
    const int length = chance(8) ? 150 + below(300) : below(24);
    std::string line;
    for (int k = 0; k < length; ++k) {
      line += chance(3) ? static_cast<char>(1 + below(255)) : kCharacters[static_cast<std::size_t>(below(static_cast<int>(kCharacters.size())))];
    }
    for (char& c : line)
      if (c == '\r') c = 'r';
    return line;
  }

  void junk() {
    if (chance(30)) {
      line(junkLine());
      return;
    }
    static const std::vector<std::string> kKeys = {
        "\r", "x", "X", "y", "Y", "n", "N", "p", "P", "g", "G", "r", "R", "s", "S", "f", "m", "1", "2", "3", "0", "9",
        ",", " ", "\x1b", "\b", "\t", "q", "\xe9", extendedKey(keycode::pageUp), extendedKey(keycode::pageDown),
        extendedKey(keycode::left), extendedKey(keycode::right), extendedKey(keycode::up), extendedKey(keycode::down),
        extendedKey(keycode::home), extendedKey(keycode::end), extendedKey(keycode::f1), extendedKey(keycode::deleteKey)};
    key(pick(kKeys));
  }

  // Answers: a sensible one most of the time, something else now and then.
  void answerLine(const std::string& sensible, int percent = 85) { chance(percent) ? line(sensible) : junk(); }
  void answerKey(const std::string& sensible, int percent = 85) { chance(percent) ? key(sensible) : junk(); }

  // A file to write a prediction to: mostly one that later reads show again; now and then
  // one that cannot be written. (Names of the catalogue's own files are never offered.)
  std::string nameToWrite() {
    if (chance(75)) return pick(std::vector<std::string>{"OUT1.PRD", "OUT2.PRD", "out3.prd"});
    return pick(std::vector<std::string>{"", "   ", "SUBSTA", "MISSING\\X.PRD", std::string(200, 'F'), "A,B", "\"Q\""});
  }
  // A file to show: written ones, prepared ones, and copies of catalogue files, which are no
  // predictions. A junk key can turn a display into a write, so every name offered here may
  // be written over: the catalogue's own files are never named.
  std::string nameToRead() {
    if (chance(60)) return pick(std::vector<std::string>{"OUT1.PRD", "OUT2.PRD", "out3.prd", "GOOD.PRD", "good.prd"});
    return pick(std::vector<std::string>{"", "   ", "NOPE.PRD", "SHORT.PRD", "SUBSTA", "LIST.TXT", "HISTORY.TXT",
                                         "NOTES.TXT", "Copies\\CONST.TXT", "MISSING\\X.PRD", std::string(300, 'F'),
                                         "A,B", "\"Q\"", "PIPE.PRD", "HUGE.PRD"});
  }

  std::string date() {
    if (chance(85)) {
      return std::to_string(1 + below(12)) + "," + std::to_string(1 + below(31)) + "," +
             std::to_string(pick(std::vector<int>{1995, 2000, 2024, 2025, 2100, 1900, 2038}));
    }
    return pick(std::vector<std::string>{"1,15", "1,15,1995,7", "13,1,2000", "2,30,2023", "1,15,95", "99999,1,2000",
                                         "1,1,32767", "0,0,0000", "1.5,15.5,2000", "-1,1,2000", ",,"});
  }

  void plan(const Console& console) {
    const TextPage& page = console.page(console.visiblePage());
    screenText_.clear();
    for (int row = 1; row <= kTextRows; ++row) screenText_ += "|" + page.rowText(row) + "|\n";
    screenText_ += "cursor at row " + std::to_string(console.cursorRow()) + ", column " +
                   std::to_string(console.cursorColumn()) + "\n";
    auto onScreen = [&page](std::string_view text) {
      for (int row = 1; row <= kTextRows; ++row)
        if (page.rowText(row).find(text) != std::string::npos) return true;
      return false;
    };
    const std::string cursorRow = console.cursorRow() >= 1 && console.cursorRow() <= kTextRows
                                      ? page.rowText(console.cursorRow())
                                      : std::string{};
    // The question being answered is the last one on the cursor's row before the cursor: a
    // refused answer leaves old prompts on rows that later questions are printed over.
    static const std::vector<std::string_view> kQuestions = {
        "(including path & extension): ", "(mm,dd,yyyy): ", "(Not more than 31)? ",
        "Enter the ID # of your selection: ", "Latitude    (+/-dd.mm): ", "Longitude  (+/-ddd.mm): ",
        "Press <ENTER> for a listing", "Your Choice", "or in meters (press <m>)?"};
    std::string_view active;
    std::size_t activeAt = 0;
    const std::string beforeCursor = cursorRow.substr(0, static_cast<std::size_t>(std::max(0, console.cursorColumn() - 1)));
    for (const std::string_view question : kQuestions) {
      const std::size_t at = beforeCursor.rfind(question);
      if (at != std::string::npos && (active.empty() || at >= activeAt)) active = question, activeAt = at;
    }
    auto prompt = [&active](std::string_view text) { return active == text; };

    if (console.mode() != ScreenMode::text) {
      visit("tide curve");
      const int roll = below(100);
      if (roll < 45) {
        key(extendedKey(keycode::right));
      } else if (roll < 65) {
        key(extendedKey(keycode::left));
      } else if (roll < 90) {
        key(chance(50) ? "R" : "r");
      } else {
        junk();
      }
      return;
    }
    if (onScreen("Hit any key to return to system")) {
      std::string screen;
      for (int row = 1; row <= kTextRows; ++row) screen += page.rowText(row) + "\n";
      if (!fatal_) fatal_ = screen;
      key("\r");
      return;
    }
    if (onScreen("Press <R> when ready")) return visit("printer dialog"), answerKey("R");
    if (prompt("(including path & extension): ")) {
      visit("file name");
      const std::string name = lastMainChoice_ == "1" ? nameToWrite() : nameToRead();
      if (lastMainChoice_ == "1") written_.push_back(name);
      return answerLine(name, 95);
    }
    if (prompt("(mm,dd,yyyy): ")) return visit("start date"), answerLine(date());
    if (prompt("(Not more than 31)? ")) {
      visit("day count");
      return answerLine(chance(85) ? std::to_string(1 + below(chance(80) ? 4 : 31)) : pick(std::vector<std::string>{"0", "32", "abc", "", "1e1", "-3"}));
    }
    if (prompt("Enter the ID # of your selection: ")) {
      visit("station number");
      // Mostly a number the screen lists (the first number of a row), else any position.
      std::vector<std::string> listed;
      for (int row = 1; row < kTextRows; ++row) {
        const std::string text = page.rowText(row);
        const std::size_t first = text.find_first_not_of(' ');
        std::size_t end = first;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (first != std::string::npos && end > first && end < text.size() && text[end] == ' ')
          listed.push_back(text.substr(first, end - first));
      }
      if (!listed.empty() && chance(70)) return line(pick(listed));
      return answerLine(chance(85) ? std::to_string(1 + below(catalogue_.stations))
                                   : pick(std::vector<std::string>{"23", "24", "0", "25", "299", "300", "-1", "abc", "", "1e9", "3.5"}));
    }
    if (prompt("Latitude    (+/-dd.mm): ")) {
      visit("vicinity search");
      return answerLine(chance(70) ? "41.0" + std::to_string(below(10)) : pick(std::vector<std::string>{"0", "89.59", "-41.05", "x", "1e39"}));
    }
    if (prompt("Longitude  (+/-ddd.mm): ")) {
      return answerLine(chance(70) ? "-71.0" + std::to_string(below(10)) : pick(std::vector<std::string>{"0", "179.59", "71.05", "-180", "y"}));
    }
    if (prompt("Press <ENTER> for a listing")) return answerLine("");
    if (prompt("Your Choice")) {
      if (onScreen("These are the various subregions:")) {
        visit("subregion menu");
        return answerLine(chance(90) ? std::to_string(1 + below(catalogue_.subregions)) : pick(std::vector<std::string>{"9", "x", "..", "1/2", "\\", ""}));
      }
      visit("region number");
      return answerLine(chance(90) ? std::to_string(1 + below(5)) : pick(std::vector<std::string>{"0", "6", "99999", "r"}));
    }
    if (onScreen("Do you want to do another prediction (y/n)?")) {
      visit("another prediction");
      return answerKey(chance(93) ? "y" : "n");
    }
    if (onScreen("Do you want to continue with this station?")) {
      visit("station details");
      return answerKey(pick(std::vector<std::string>{"y", "y", "y", "Y", "y", "n", "x"}));
    }
    if (onScreen("<G> for graphic")) {
      visit(lastMainChoice_ == "2" ? "table of a stored file" : "table");
      const int roll = below(100);
      if (roll < 25) {
        key(extendedKey(keycode::pageDown));
      } else if (roll < 35) {
        key(extendedKey(keycode::pageUp));
      } else if (roll < 45) {
        key(chance(50) ? "p" : "P");
      } else if (roll < 70) {
        key(chance(50) ? "g" : "G");
      } else if (roll < 88) {
        key(chance(50) ? "x" : "X");
      } else {
        junk();
      }
      return;
    }
    if (onScreen("press <S> to select")) {
      visit("listing");
      const int roll = below(100);
      if (roll < 30) {
        key(extendedKey(keycode::pageDown));
      } else if (roll < 40) {
        key(extendedKey(keycode::pageUp));
      } else if (roll < 85) {
        key(chance(50) ? "s" : "S");
      } else if (roll < 88) {
        key("x");
      } else {
        junk();
      }
      return;
    }
    if (onScreen("How do you want to select the station?")) {
      visit("method menu");
      return answerKey(pick(std::vector<std::string>{"1", "2", "2", "3", "3"}));
    }
    if (onScreen("Is this still valid? (y/n)")) return visit("subregion question"), answerKey(chance(75) ? "y" : "n");
    if (onScreen("Is this the one to use? (y/n)")) return visit("region question"), answerKey(chance(70) ? "y" : "n");
    if (onScreen("or in meters (press <m>)?")) return visit("height unit"), answerKey(chance(50) ? "f" : "M");
    if (onScreen("(2) Display a diskfile")) {
      visit("main menu");
      const int roll = below(100);
      lastMainChoice_ = roll < 55 ? "\r" : roll < 75 ? "1" : roll < 95 ? "2" : "x";
      return answerKey(lastMainChoice_, 95);
    }
    if (onScreen("A graphic display is not possible")) return visit("curve refusal"), answerKey("\r");
    if (onScreen("Press <ENTER> to continue......")) return visit("title"), answerKey("\r");
    if (onScreen("<ENTER>")) return visit("dialog"), answerKey("\r");
    junk();
  }

  std::mt19937_64& random_;
  std::size_t budget_;
  Catalogue catalogue_;
  std::string lastScreen_;
  std::size_t inARow_ = 0;
  std::string screenText_;  // the screen being answered
  std::optional<std::string> stuck_;
  std::string stuckScreen_;
  std::size_t taken_ = 0;
  std::size_t mostEmptyPolls_ = 0;
  std::map<std::string, std::size_t> screens_;  // answers planned on each screen
  std::optional<std::string> fatal_;
  std::string lastMainChoice_;
  std::vector<std::string> written_;
};

// What a storm reached.
struct StormOutcome {
  std::map<std::string, std::size_t> screens;  // answers planned on each screen
  std::size_t reports = 0;
  int storedFiles = 0;
  int stuckRuns = 0;       // runs ended because no answer led on from a screen
  std::string firstStuck;  // the first such screen
  std::set<std::string> stuckScreens;
};

// Runs the program again and again in the current directory, `keys` keys in all, and checks
// each run and, at the end, the files it wrote and the reports it printed.
void runStorm(const testing::WorkDirectory& dir, std::uint64_t seed, std::size_t keys,
              StormKeyboard::Catalogue catalogue, StormOutcome& outcome) {
  SCOPED_TRACE("storm seed " + std::to_string(seed) + " (ZORVAL_STORM_SEED), " + std::to_string(keys) + " keys");
  std::mt19937_64 random(seed);
  StandInSpooler spooler(dir.path() / ".spooler");

  const auto started = std::chrono::steady_clock::now();
  std::size_t taken = 0;
  int runs = 0;
  std::map<int, int> endings;
  std::set<std::string> written;
  while (taken < keys) {
    StormKeyboard keyboard(random, keys - taken, catalogue);
    Console console(keyboard);
    ++runs;
    SCOPED_TRACE("run " + std::to_string(runs) + " after " + std::to_string(taken) + " keys");
    bool exhausted = false;
    try {
      ++endings[runProgram(console)];
      // However it ended, the program leaves the text screen with the cursor shown.
      EXPECT_EQ(console.mode(), ScreenMode::text) << "the program ended in a graphics mode";
      EXPECT_TRUE(console.cursorVisible()) << "the program ended with the cursor hidden";
    } catch (const ScriptExhausted&) {
      exhausted = true;
    } catch (const std::exception& error) {
      FAIL() << "the program let an exception out: " << error.what();
    } catch (...) {
      FAIL() << "the program let a non-standard exception out";
    }
    taken += keyboard.taken();
    for (const auto& [screen, count] : keyboard.screens()) outcome.screens[screen] += count;
    written.insert(keyboard.filesWritten().begin(), keyboard.filesWritten().end());
    ASSERT_FALSE(keyboard.fatal().has_value()) << "an error reached the fatal dialog:\n" << keyboard.fatal().value_or("");
    ASSERT_LE(keyboard.mostEmptyPolls(), kMostEmptyPolls) << "a waiting loop polled on without taking a key";
    if (keyboard.stuck()) {
      if (++outcome.stuckRuns == 1) outcome.firstStuck = *keyboard.stuck() + "(run " + std::to_string(runs) + ")";
      outcome.stuckScreens.insert(keyboard.stuckScreen());
    } else if (exhausted) {
      ASSERT_GE(keyboard.taken(), keys - (taken - keyboard.taken())) << "a run ended for want of keys before its budget";
    }
    ASSERT_GT(keyboard.taken(), 0u) << "a run ended without waiting for a key";
    const std::string problem = storm::historyProblem();
    ASSERT_TRUE(problem.empty()) << problem;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::string stuckOn;
  for (const std::string& screen : outcome.stuckScreens) stuckOn += " [" + screen + "]";
  EXPECT_EQ(outcome.stuckRuns, 0) << outcome.stuckRuns << " runs came to a screen that refused every answer:" << stuckOn
                                  << "; the first was " << outcome.firstStuck;

  // Every prediction file the program wrote reads back.
  for (const std::string& name : written) {
    if (!fs::is_regular_file(dir.path() / name)) continue;  // a name that cannot be written
    std::ifstream in(dir.path() / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const PredictionFileParse parse = parsePredictionFile(text.str());
    EXPECT_TRUE(parse.ok) << name << ": " << parse.problem;
    ++outcome.storedFiles;
  }
  // The reports went to the stand-in spooler, whole.
  const std::vector<std::string> jobs = spooler.jobs();
  for (const std::string& job : jobs) EXPECT_NE(job.find("All heights are in"), std::string::npos) << job.substr(0, 400);
  outcome.reports = jobs.size();

  std::string reached;
  for (const auto& [screen, count] : outcome.screens) reached += " [" + screen + " " + std::to_string(count) + "]";
  std::string ends;
  for (const auto& [status, count] : endings) ends += " " + std::to_string(count) + " x status " + std::to_string(status) + ";";
  std::cout << "storm: " << taken << " keys in " << runs << " runs (ended:" << ends << " " << outcome.stuckRuns
            << " stuck, the rest at the end of their keys), "
            << seconds << " s, " << outcome.reports << " printed reports, " << outcome.storedFiles
            << " stored files; screens:" << reached << "\n";
}

void expectScreens(const StormOutcome& outcome, std::initializer_list<const char*> screens) {
  for (const char* screen : screens)
    EXPECT_TRUE(outcome.screens.count(screen)) << "the storm never reached the " << screen << " screen";
}

TEST(KeyboardStorm, EveryScreenSurvivesRandomKeys) {
  testing::WorkDirectory dir;
  writeCatalogue(dir);
  StormOutcome outcome;
  // Stations 23 and 24 name reference files that cannot be read, which ends the run; they are
  // picked only now and then.
  runStorm(dir, envNumber("ZORVAL_STORM_SEED", kDefaultSeed), envNumber("ZORVAL_STORM_KEYS", kDefaultKeys),
           {kStationsPerList - 2, 3}, outcome);
  if (HasFatalFailure()) return;
  expectScreens(outcome, {"title", "main menu", "file name", "start date", "day count", "height unit", "region question",
                          "region number", "subregion question", "subregion menu", "method menu", "listing",
                          "station number", "vicinity search", "station details", "table", "tide curve",
                          "table of a stored file", "another prediction", "dialog", "curve refusal"});
  EXPECT_GT(outcome.reports, 0u) << "no report reached the spooler";
  EXPECT_GT(outcome.storedFiles, 0) << "no prediction file was stored";
}

// The same on the delivered catalogue, with its long lists and real names.
TEST(KeyboardStorm, DeliveredCatalogueSurvivesRandomKeys) {
  const fs::path data = fs::path(ZORVAL_SOURCE_DIR) / "data";
  if (!fs::exists(data / "HISTORY.DAT") || !fs::is_directory(data / "SUBSTA") || !fs::is_directory(data / "REFSTA"))
    GTEST_SKIP() << "no delivered catalogue in " << data;
  testing::WorkDirectory dir;
  dir.copyFrom(data);
  dir.write("GOOD.PRD",
            "3,1,2024,2460369.5,2,\"STORED STATION\",\"mtr\",4\r\n3,12,1.5\r\n9,30,.2\r\n15,47,1.4\r\n21,58,.3\r\n");
  StormOutcome outcome;
  runStorm(dir, envNumber("ZORVAL_STORM_SEED", kDefaultSeed) + 1, envNumber("ZORVAL_STORM_KEYS", kDefaultKeys) / 3,
           {120, 9}, outcome);
  if (HasFatalFailure()) return;
  expectScreens(outcome, {"title", "main menu", "listing", "station details", "table", "tide curve", "another prediction"});
}

}  // namespace
}  // namespace zorval
