// The terminal front end in a real terminal: a small program on it runs on a pseudo-terminal
// and the screen is read back through a terminal emulator.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "pseudo_terminal.h"

namespace zorval::testing {
namespace {

const std::string kDemo = ZORVAL_TERMINAL_DEMO;

std::string statusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

// The demo started on an 80 x 25 terminal (or another size) with unusual settings, and the
// settings as they were before it started.
struct DemoRun {
  explicit DemoRun(int rows = 25, int columns = 80, const std::string& type = "xterm-256color")
      : terminal(rows, columns) {
    terminal.setSettings(unusualSettings(terminal.settings()));
    before = describe(terminal.settings());
    terminal.start(kDemo, {}, {"TERM=" + type});
  }
  // The text screen drawn in full: the cursor goes to its place after the last cell.
  bool ready() {
    return terminal.waitUntil([&] {
      return terminal.text(1, 1, 14) == U"Terminal check" && terminal.text(25, 80, 1) == U"Z" &&
             terminal.cursorRow() == 6 && terminal.cursorColumn() == 10;
    });
  }
  // After the program ended: the terminal is as it was before.
  void expectRestored() {
    EXPECT_EQ(describe(terminal.settings()), before);
    EXPECT_FALSE(terminal.alternateScreen()) << "still on the alternate screen";
    EXPECT_TRUE(terminal.cursorVisible()) << "cursor left hidden";
  }
  PseudoTerminal terminal;
  std::string before;
};

TEST(TerminalSetUp, TerminalDescriptionsAreInstalled) {
  // The terminals these tests emulate must be known to curses (Debian's ncurses-base).
  for (const std::string name : {"x/xterm-256color", "x/xterm", "v/vt100"}) {
    bool found = false;
    for (const std::string folder : {"/etc/terminfo/", "/lib/terminfo/", "/usr/share/terminfo/"}) {
      found = found || std::filesystem::exists(folder + name);
    }
    EXPECT_TRUE(found) << "no terminfo entry " << name << "; install ncurses-base";
  }
}

TEST(TerminalScreen, ShowsTheVisiblePageWithGlyphsColoursAndCursor) {
  DemoRun run;
  ASSERT_TRUE(run.ready()) << run.terminal.dump();
  PseudoTerminal& terminal = run.terminal;
  EXPECT_TRUE(terminal.waitForText(2, 1, U"╔═╗║╚╝░▒▓█☺♥♪↑⌂éßπ°■")) << terminal.dump();
  EXPECT_TRUE(terminal.waitForText(25, 1, U"Row 25")) << terminal.dump();
  // The PC palette's order (black, blue, green, cyan, red, magenta, brown, grey, and the
  // bright ones) on the terminal's ANSI order.
  const int ansiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  EXPECT_TRUE(terminal.waitUntil([&] {
    bool all = terminal.colours(3, 21 + 7).background == ansiOfPc[7];
    for (int foreground = 0; foreground < 16; ++foreground) {
      all = all && terminal.colours(3, 1 + foreground).foreground == ansiOfPc[foreground];
    }
    return all;
  })) << "the colours of row 3";
  for (int foreground = 0; foreground < 16; ++foreground) {
    const PseudoTerminal::Colours colours = terminal.colours(3, 1 + foreground);
    EXPECT_EQ(colours.foreground, ansiOfPc[foreground]) << "foreground " << foreground;
    EXPECT_EQ(colours.background, 0) << "foreground " << foreground;
  }
  for (int background = 0; background < 8; ++background) {
    const PseudoTerminal::Colours colours = terminal.colours(3, 21 + background);
    EXPECT_EQ(colours.background, ansiOfPc[background]) << "background " << background;
    EXPECT_EQ(colours.foreground, 15) << "background " << background;
  }
  EXPECT_EQ(terminal.cursorRow(), 6);
  EXPECT_EQ(terminal.cursorColumn(), 10);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_TRUE(terminal.alternateScreen());
  // While it runs the terminal reads keys one by one without echo.
  EXPECT_NE(describe(terminal.settings()), run.before);
  terminal.send("q");
  const auto status = terminal.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(statusText(*status), "exit status 0");
  run.expectRestored();
}

TEST(TerminalScreen, TerminalsWithFewerColoursUseBoldAndReverse) {
  {
    // xterm: 8 colours and 64 pairs; the bright foregrounds are bold base colours.
    DemoRun run(25, 80, "xterm");
    ASSERT_TRUE(run.ready()) << run.terminal.dump();
    const int ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    EXPECT_TRUE(run.terminal.waitUntil([&] {
      return run.terminal.bold(3, 1 + 15) && run.terminal.colours(3, 21 + 6).background == ansiOfPc[6];
    })) << "the colours of row 3";
    for (int foreground = 0; foreground < 16; ++foreground) {
      EXPECT_EQ(run.terminal.colours(3, 1 + foreground).foreground, ansiOfPc[foreground & 7]) << foreground;
      EXPECT_EQ(run.terminal.bold(3, 1 + foreground), foreground >= 8) << foreground;
    }
    // Light grey on light grey, the one pair beyond the 64, is left out here.
    for (int background = 0; background < 7; ++background) {
      EXPECT_EQ(run.terminal.colours(3, 21 + background).background, ansiOfPc[background]) << background;
      EXPECT_TRUE(run.terminal.bold(3, 21 + background)) << background;
    }
    EXPECT_TRUE(run.terminal.waitForText(2, 1, U"╔═╗")) << run.terminal.dump();
  }
  {
    // vt100: no colours; a background shows as reverse video, a bright foreground as bold.
    DemoRun run(25, 80, "vt100");
    ASSERT_TRUE(run.ready()) << run.terminal.dump();
    EXPECT_TRUE(run.terminal.waitUntil([&] { return run.terminal.reverse(3, 21 + 7) && run.terminal.bold(3, 1 + 9); }))
        << "the attributes of row 3";
    EXPECT_TRUE(run.terminal.bold(1, 1));
    EXPECT_FALSE(run.terminal.reverse(1, 1));
    EXPECT_FALSE(run.terminal.bold(3, 1 + 7));
    EXPECT_TRUE(run.terminal.bold(3, 1 + 9));
    EXPECT_FALSE(run.terminal.reverse(3, 21));
    for (int background = 1; background < 8; ++background) {
      EXPECT_TRUE(run.terminal.reverse(3, 21 + background)) << background;
    }
    run.terminal.send("q");
    const auto status = run.terminal.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(statusText(*status), "exit status 0");
    run.expectRestored();
  }
}

TEST(TerminalKeys, TerminalSequencesArriveAsConsoleKeys) {
  struct Case {
    std::string_view bytes;
    std::u32string_view codes;
  };
  const Case cases[] = {
      // as xterm sends them with the keypad in application mode (the terminfo entry's keys)
      {"\x1b[5~", U"0 73"},  {"\x1b[6~", U"0 81"},  {"\x1bOA", U"0 72"},   {"\x1bOB", U"0 80"},
      {"\x1bOD", U"0 75"},   {"\x1bOC", U"0 77"},   {"\x1bOH", U"0 71"},   {"\x1bOF", U"0 79"},
      {"\x1b[2~", U"0 82"},  {"\x1b[3~", U"0 83"},  {"\x1bOP", U"0 59"},   {"\x1b[15~", U"0 63"},
      {"\x1b[21~", U"0 68"},
      // as other terminals and multiplexers send them
      {"\x1b[A", U"0 72"},   {"\x1b[D", U"0 75"},   {"\x1b[1~", U"0 71"},  {"\x1b[4~", U"0 79"},
      {"\x1b[H", U"0 71"},   {"\x1b[1;5C", U"0 77"}, {"\x1b[[A", U"0 59"},
      // characters
      {"\r", U"13"},         {"\n", U"13"},         {"\x7f", U"8"},        {"\b", U"8"},
      {"y", U"121"},         {"Y", U"89"},          {"7", U"55"},          {"\xc3\xa9", U"130"},
      {"\xe2\x96\x91", U"176"},
  };
  DemoRun run;
  ASSERT_TRUE(run.ready()) << run.terminal.dump();
  int count = 0;
  for (const Case& c : cases) {
    run.terminal.send(c.bytes);
    ++count;
    const std::string number = std::to_string(count);
    std::u32string expected = U"Key " + std::u32string(number.begin(), number.end()) + U": ";
    expected += c.codes;
    expected += U"  ";
    EXPECT_TRUE(run.terminal.waitForText(4, 1, expected, 3s))
        << "after the bytes of key " << count << run.terminal.dump();
    if (run.terminal.text(4, 1, static_cast<int>(expected.size())) != expected) break;
  }
}

// Processor time the program has used so far, in clock ticks.
long processorTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long user = 0, system = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::stol(field);
    if (index == 15) system = std::stol(field);
  }
  return user + system;
}

TEST(TerminalKeys, WaitingForAKeyUsesNoProcessorTime) {
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  for (const int columns : {80, 60}) {  // on the screen, and behind the request to enlarge
    SCOPED_TRACE(std::to_string(columns) + " columns");
    DemoRun run(25, columns);
    if (columns == 80) {
      ASSERT_TRUE(run.ready());
    } else {
      ASSERT_TRUE(run.terminal.waitForText(1, 1, U"Please enlarge")) << run.terminal.dump();
    }
    const long before = processorTicks(run.terminal.pid());
    run.terminal.settle(1500ms);
    const long used = processorTicks(run.terminal.pid()) - before;
    EXPECT_LE(used, ticksPerSecond / 20) << "ticks of processor time in 1.5 s of waiting";
  }
}

TEST(TerminalKeys, AloneEscapeIsAKeyAndPollNeverWaits) {
  DemoRun run;
  ASSERT_TRUE(run.ready());
  run.terminal.send("\x1b");
  EXPECT_TRUE(run.terminal.waitForText(4, 1, U"Key 1: 27  ", 3s)) << run.terminal.dump();
  run.terminal.send("p");
  EXPECT_TRUE(run.terminal.waitForText(7, 1, U"Poll: empty", 3s)) << run.terminal.dump();
  run.terminal.send("b");
  EXPECT_TRUE(run.terminal.waitUntil([&] { return run.terminal.bells() == 1; }, 3s));
}

// Keys typed while the request to enlarge stands are for no screen the user can see: they are
// dropped, and the first key taken is one typed with the screen in view.
TEST(TerminalScreen, SmallTerminalAsksToEnlargeAndDropsTheKeysTypedMeanwhile) {
  DemoRun run(20, 70);
  PseudoTerminal& terminal = run.terminal;
  const std::u32string request = U"Please enlarge the terminal to at least 80 x 25 (it is 70 x 20 now).";
  ASSERT_TRUE(terminal.waitUntil([&] {
    return terminal.text(1, 1, static_cast<int>(request.size()) + 2) == request + U"  " &&
           terminal.text(2, 1, 70) == std::u32string(70, U' ');
  })) << terminal.dump();
  terminal.send("k");
  terminal.settle();
  EXPECT_EQ(terminal.text(1, 1, static_cast<int>(request.size())), request) << "a key went through" << terminal.dump();
  terminal.resize(30, 100);
  ASSERT_TRUE(run.ready()) << terminal.dump();
  EXPECT_TRUE(terminal.waitForText(4, 1, U"Key 0:  ")) << "the key typed at the request was taken" << terminal.dump();
  terminal.send("m");
  EXPECT_TRUE(terminal.waitForText(4, 1, U"Key 1: 109  ")) << terminal.dump();
  EXPECT_TRUE(terminal.waitForText(1, 81, std::u32string(20, U' '))) << "beside the page is blank";
  terminal.resize(25, 79);
  const std::u32string narrower = U"Please enlarge the terminal to at least 80 x 25 (it is 79 x 25 now).";
  EXPECT_TRUE(terminal.waitForText(1, 1, narrower)) << terminal.dump();
  terminal.send("n\r");
  terminal.settle();
  EXPECT_EQ(terminal.text(1, 1, static_cast<int>(narrower.size())), narrower) << "a key went through" << terminal.dump();
  terminal.resize(25, 80);
  EXPECT_TRUE(run.ready()) << terminal.dump();
  EXPECT_TRUE(terminal.waitForText(4, 1, U"Key 1: 109  ")) << terminal.dump();
  terminal.send("o");
  EXPECT_TRUE(terminal.waitForText(4, 1, U"Key 2: 111  ")) << "n and ENTER typed at the request were taken"
                                                           << terminal.dump();
}

TEST(TerminalScreen, EnlargeRequestIsWrappedToANarrowTerminal) {
  DemoRun run(20, 60);
  PseudoTerminal& terminal = run.terminal;
  const std::u32string first = U"Please enlarge the terminal to at least 80 x 25 (it is 60 x";
  EXPECT_TRUE(terminal.waitUntil([&] {
    return terminal.text(1, 1, static_cast<int>(first.size())) == first && terminal.text(2, 1, 9) == U"20 now). ";
  })) << terminal.dump();
}

TEST(TerminalGraphics, BrailleCellsForEitherMode) {
  struct Case {
    int rows;
    std::u32string_view label;
  };
  // 640 x 480 needs 30 rows; with 25 the 640 x 200 mode is shown.
  for (const Case& c : {Case{25, U"Low"}, Case{30, U"High"}}) {
    DemoRun run(c.rows, 80);
    PseudoTerminal& terminal = run.terminal;
    ASSERT_TRUE(run.ready()) << terminal.dump();
    terminal.send("g");
    ASSERT_TRUE(terminal.waitUntil([&] {
      return terminal.text(2, 10, static_cast<int>(c.label.size())) == c.label &&
             terminal.text(c.rows, 80, 1) == U"\u2800";
    })) << terminal.dump();
    // The top and left pixel lines: the corner cell has dots 1, 2, 3, 7 and 4.
    EXPECT_TRUE(terminal.waitForText(1, 1, U"\u284F\u2809\u2809")) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(1, 80, U"\u2809")) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(2, 1, U"\u2847\u2800")) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(c.rows, 1, U"\u2847\u2800")) << terminal.dump();
    EXPECT_TRUE(terminal.waitUntil([&] { return !terminal.cursorVisible(); })) << "the cursor is shown";
    terminal.send("z");
    EXPECT_TRUE(run.ready()) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(2, 1, U"╔═╗")) << terminal.dump();
    if (c.rows == 30) {
      EXPECT_EQ(terminal.text(26, 1, 80), std::u32string(80, U' ')) << "below the text page is blank";
    }
  }
}

TEST(TerminalRestore, EndSignalsRestoreTheTerminalAndReportTheSignal) {
  struct Case {
    int signalNumber;
    bool inGraphics;
  };
  const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}, {SIGINT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.signalNumber) + (c.inGraphics ? " on the graphics screen" : ""));
    DemoRun run;
    ASSERT_TRUE(run.ready()) << run.terminal.dump();
    if (c.inGraphics) {
      run.terminal.send("g");
      ASSERT_TRUE(run.terminal.waitForText(2, 10, U"Low")) << run.terminal.dump();
    }
    run.terminal.signal(c.signalNumber);
    const auto status = run.terminal.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(statusText(*status), "exit status " + std::to_string(128 + c.signalNumber));
    run.expectRestored();
  }
}

TEST(TerminalRestore, ControlCInterrupts) {
  DemoRun run;
  ASSERT_TRUE(run.ready());
  run.terminal.send("\x03");
  const auto status = run.terminal.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(statusText(*status), "exit status 130");
  run.expectRestored();
}

TEST(TerminalRestore, EveryWayOfEndingRestoresTheTerminal) {
  struct Case {
    std::string_view key;
    std::string status;
  };
  const Case cases[] = {
      {"q", "exit status 0"},
      {"e", "exit status 3"},  // an exception unwinds past the session
      {"x", "exit status 4"},  // exit() from inside
      {"a", "signal " + std::to_string(SIGABRT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("key ") + std::string(c.key));
    DemoRun run;
    ASSERT_TRUE(run.ready());
    run.terminal.send(c.key);
    const auto status = run.terminal.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(statusText(*status), c.status);
    run.expectRestored();
    if (c.key == "e") {
      // The message comes after the terminal was restored, so it stands on the normal screen.
      bool found = false;
      for (int row = 1; row <= 25 && !found; ++row) found = run.terminal.text(row, 1, 33) == U"terminal_demo: requested failure ";
      EXPECT_TRUE(found) << run.terminal.dump();
    }
  }
}

TEST(TerminalRestore, SegmentationFaultRestoresTheTerminal) {
  DemoRun run;
  ASSERT_TRUE(run.ready());
  run.terminal.send("s");
  const auto status = run.terminal.waitForExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  // Ended by the signal, or by a sanitizer's report of it.
  const bool faulted = (WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) ||
                       (WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
  EXPECT_TRUE(faulted) << statusText(*status);
  run.expectRestored();
}

TEST(TerminalRestore, ClosedTerminalEndsTheWaitUnderNohup) {
  // With hang-ups ignored the program learns of a closed terminal from the wait itself;
  // it ends through the exception instead of spinning on a terminal that is gone.
  PseudoTerminal terminal(25, 80);
  terminal.start(kDemo, {}, {"TERM=xterm-256color"}, {SIGHUP});
  ASSERT_TRUE(terminal.waitForText(1, 1, U"Terminal check")) << terminal.dump();
  terminal.settle(100ms);
  terminal.hangUp();
  const auto status = terminal.waitForExit(5s);
  ASSERT_TRUE(status.has_value()) << "still running after the terminal closed";
  EXPECT_EQ(statusText(*status), "exit status 3");
}

TEST(TerminalStart, RefusesWhatIsNoUsableTerminal) {
  const PlainRun plain = runWithoutTerminal(kDemo);
  EXPECT_EQ(statusText(plain.status), "exit status 2");
  EXPECT_EQ(plain.errors, "terminal_demo: standard input is not a terminal\n");
  EXPECT_EQ(plain.output, "");

  PseudoTerminal terminal(25, 80);
  const std::string before = describe(terminal.settings());
  terminal.start(kDemo, {}, {"TERM=no-such-terminal"});
  const auto status = terminal.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(statusText(*status), "exit status 2");
  const std::u32string message = U"terminal_demo: the terminal type \"no-such-terminal\" is not known";
  EXPECT_EQ(terminal.text(1, 1, static_cast<int>(message.size()) + 2), message + U"  ") << terminal.dump();
  EXPECT_EQ(describe(terminal.settings()), before);
}

}  // namespace
}  // namespace zorval::testing
