// The real program on a pseudo-terminal: its screens as the terminal shows them, the keys as
// the terminal sends them, and the terminal restored however it ends.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "picture_support.h"
#include "pseudo_terminal.h"
#include "tests/support/workdir.h"

namespace zorval::testing {
namespace {

const std::string kProgram = ZORVAL_PROGRAM;

constexpr std::u32string_view kPressEnter = U"Press <ENTER> to continue...... ";
constexpr std::u32string_view kMenuFirstLine = U"Do you want to:    (1) Put predictions on a diskfile";
constexpr std::u32string_view kAnother = U"Do you want to do another prediction (y/n)?";
constexpr std::u32string_view kStillValid = U"Is this still valid? (y/n)";
constexpr std::u32string_view kTableHelp =
    U"Use <PgUp>/<PgDn> keys to scroll, <G> for graphic, <P> to print, <X> to exit.";
constexpr std::u32string_view kCurveHelp =
    U"Use cursor keys to scroll, SHIFT/PRTSCR to print screen. Press <R> to return.";

std::string statusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

// The program started in a working copy of a catalogue, on a terminal with unusual settings.
struct ProgramRun {
  enum class Catalogue { bundled, harbour };

  explicit ProgramRun(Catalogue catalogue, int rows = 25, std::optional<PseudoTerminal::Answers> answers = {},
                      int columns = 80)
      : terminal(rows, columns) {
    if (answers) terminal.answerWith(*answers);
    if (catalogue == Catalogue::bundled) {
      directory.copyFrom(ZORVAL_SOURCE_DIR "/data");
    } else {
      // One made-up station on the reference station of the engine's fixtures.
      directory.copyFrom(ZORVAL_SOURCE_DIR "/tests/engine/fixtures");
      directory.write("HISTORY.DAT", "2,\"9\",\"HARBOUR TOWN\",1\r\n");
      directory.write("NOTES.2", "\"A made-up note\"\r\n");
      directory.write("SUBSTA/SUBREG.29",
                      "1,\"HARBOUR TOWN\"\r\n\"HARBOUR\",44,30,-68,10,0\r\n0,0,0,100,0\r\n100,0,500,0\r\n0,\"\"\r\n");
    }
    terminal.setSettings(unusualSettings(terminal.settings()));
    before = describe(terminal.settings());
    terminal.start(kProgram, directory.path().string());
  }

  bool titleShown() { return terminal.waitForText(24, 25, kPressEnter); }
  // From the title screen through the request and the stored station to the table; the
  // subregion question takes only a key typed once it is asked.
  bool tableShown(const std::string& days) {
    terminal.send("\r\r1,1,2027\r" + days + "\rfy");
    if (!terminal.waitForText(14, 10, kStillValid)) return false;
    terminal.send("y1y");
    return terminal.waitForText(24, 3, kTableHelp, 30s);
  }
  bool menuShown() {
    return terminal.waitUntil([&] {
      return terminal.text(4, 10, static_cast<int>(kMenuFirstLine.size())) == kMenuFirstLine &&
             terminal.text(9, 15, 26) == U"or press <X> to exit:     ";
    });
  }
  void expectEndedWith(const std::string& status) {
    const auto ended = terminal.waitForExit();
    ASSERT_TRUE(ended.has_value()) << "still running" << terminal.dump();
    EXPECT_EQ(statusText(*ended), status);
    EXPECT_EQ(describe(terminal.settings()), before);
    EXPECT_FALSE(terminal.alternateScreen());
    EXPECT_TRUE(terminal.cursorVisible());
  }

  WorkDirectory directory;
  PseudoTerminal terminal;
  std::string before;
};

TEST(ProgramOnTerminal, TitleMenuAndTheQuestionWithTerminalKeys) {
  ProgramRun run(ProgramRun::Catalogue::bundled);
  PseudoTerminal& terminal = run.terminal;
  ASSERT_TRUE(run.titleShown()) << terminal.dump();
  EXPECT_TRUE(terminal.waitForText(3, 24, U"ZORVAL")) << terminal.dump();
  EXPECT_TRUE(terminal.waitForText(5, 29, U"Version: 2.4")) << terminal.dump();
  EXPECT_TRUE(terminal.alternateScreen());

  // Keys whose sequences hold the digits 1, 2 and 6: taken as extended keys, the title
  // and the menu ignore them; taken as characters, the menu would ask for a file name.
  const std::string_view extendedKeys = "\x1b[1~\x1b[2~\x1b[6~\x1bOB\x1b[D";
  terminal.send(extendedKeys);
  terminal.settle();
  EXPECT_EQ(terminal.text(24, 25, static_cast<int>(kPressEnter.size())), kPressEnter) << terminal.dump();
  terminal.send("\r");
  ASSERT_TRUE(run.menuShown()) << terminal.dump();
  EXPECT_TRUE(terminal.waitForText(5, 26, U"or (2) Display a diskfile")) << terminal.dump();
  EXPECT_TRUE(terminal.waitForText(7, 15, U"Enter your choice,")) << terminal.dump();
  EXPECT_TRUE(terminal.waitForText(8, 15, U"press <ENTER> to continue,")) << terminal.dump();
  terminal.send(extendedKeys);
  terminal.send("x");
  ASSERT_TRUE(terminal.waitForText(10, 18, kAnother)) << terminal.dump();
  terminal.send("y");
  ASSERT_TRUE(run.titleShown()) << terminal.dump();
  terminal.send("\rxN");
  run.expectEndedWith("exit status 0");
}

TEST(ProgramOnTerminal, KeysTypedAheadDoNotAnswerTheSubregionQuestion) {
  ProgramRun run(ProgramRun::Catalogue::harbour);
  PseudoTerminal& terminal = run.terminal;
  ASSERT_TRUE(run.titleShown()) << terminal.dump();
  terminal.send("\r\r1,1,2027\r3\rfyy1");  // y, y and 1 in one burst at the region question
  ASSERT_TRUE(terminal.waitForText(14, 10, kStillValid)) << terminal.dump();
  terminal.settle();
  EXPECT_NE(terminal.text(16, 1, 40), U"  How do you want to select the station?") << terminal.dump();
  EXPECT_EQ(terminal.text(14, 10, static_cast<int>(kStillValid.size())), kStillValid);
  terminal.send("n");
  EXPECT_TRUE(terminal.waitForText(3, 8, U"These are the various subregions:")) << terminal.dump();
}

TEST(ProgramOnTerminal, KeysTypedAtTheRequestToEnlargeAreDropped) {
  ProgramRun run(ProgramRun::Catalogue::harbour, 5, {}, 20);
  PseudoTerminal& terminal = run.terminal;
  ASSERT_TRUE(terminal.waitForText(1, 1, U"Please enlarge")) << terminal.dump();
  // At the title screen ENTER, X and N would show the menu, ask for another prediction and
  // end the program, unseen.
  terminal.send("\rxn");
  terminal.settle();
  EXPECT_EQ(terminal.text(1, 1, 14), U"Please enlarge") << terminal.dump();
  terminal.resize(25, 80);
  ASSERT_TRUE(run.titleShown()) << "the keys were taken" << terminal.dump();
  // The program still waits at the title: ENTER, then 2 for a file, reach the file name.
  terminal.send("\r2");
  ASSERT_TRUE(terminal.waitForText(12, 15, U"(including path & extension): ")) << terminal.dump();
  terminal.signal(SIGTERM);
  run.expectEndedWith("exit status " + std::to_string(128 + SIGTERM));
}

TEST(ProgramOnTerminal, TablePagesAndTheCurveInBothModes) {
  for (const int rows : {25, 30}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    ProgramRun run(ProgramRun::Catalogue::harbour, rows);
    PseudoTerminal& terminal = run.terminal;
    ASSERT_TRUE(run.titleShown()) << terminal.dump();
    ASSERT_TRUE(run.tableShown("31")) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(1, 2, U"January 2027")) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(5, 1, U"   1")) << terminal.dump();

    // PgDn and PgUp as the terminal sends them page through the table.
    terminal.send("\x1b[6~");
    ASSERT_TRUE(terminal.waitUntil([&] {
      return terminal.text(5, 1, 4) != U"   1" &&
             terminal.text(24, 3, static_cast<int>(kTableHelp.size())) == kTableHelp;
    })) << terminal.dump();
    terminal.send("\x1b[5~");
    ASSERT_TRUE(terminal.waitForText(5, 1, U"   1")) << terminal.dump();

    // The curve: 640 x 200 on 25 rows, 640 x 480 where the terminal has 30.
    const int helpRow = rows == 30 ? 30 : 25;
    const int labelRow = rows == 30 ? 6 : 3;
    terminal.send("g");
    ASSERT_TRUE(terminal.waitForText(helpRow, 3, kCurveHelp)) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(labelRow, 17, U" 1")) << terminal.dump();
    EXPECT_TRUE(terminal.waitUntil([&] {
      for (int row = 1; row <= rows; ++row) {
        for (const char32_t c : terminal.text(row, 1, 80)) {
          if (c > U'\u2800' && c <= U'\u28FF') return true;
        }
      }
      return false;
    })) << "no dots drawn" << terminal.dump();
    terminal.send("\x1b[C");
    EXPECT_TRUE(terminal.waitForText(labelRow, 17, U" 2")) << terminal.dump();
    terminal.send("\x1bOD");
    EXPECT_TRUE(terminal.waitForText(labelRow, 17, U" 1")) << terminal.dump();
    terminal.send("r");
    ASSERT_TRUE(terminal.waitForText(24, 3, kTableHelp)) << terminal.dump();
    EXPECT_TRUE(terminal.waitForText(5, 1, U"   1")) << terminal.dump();
    terminal.send("xn");
    run.expectEndedWith("exit status 0");
  }
}

TEST(ProgramOnTerminal, TheCurveAsAPictureWhereTheTerminalShowsImages) {
  ProgramRun run(ProgramRun::Catalogue::harbour, 30, PseudoTerminal::Answers{"\x1b[?63;1;4c", "\x1b[6;16;8t", "", ""});
  PseudoTerminal& terminal = run.terminal;
  ASSERT_TRUE(run.titleShown()) << terminal.dump();
  ASSERT_TRUE(run.tableShown("3")) << terminal.dump();
  const auto pictures = [&] {
    int count = 0;
    for (const std::string& text : terminal.controlStrings()) count += text.rfind("\x1bP", 0) == 0;
    return count;
  };
  EXPECT_EQ(pictures(), 0) << "a picture before the curve";
  terminal.send("g");
  ASSERT_TRUE(terminal.waitForText(30, 3, kCurveHelp)) << terminal.dump();
  ASSERT_TRUE(terminal.waitUntil([&] { return pictures() == 1; }));
  const auto picture = decodeSixel(terminal.controlStrings().back());
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, 640);
  ASSERT_EQ(picture->height, 480);
  // The plot area's frame at its corners (40, 100) and (630, 420), in white on black.
  for (const auto& [x, y] : {std::pair{40, 100}, std::pair{630, 100}, std::pair{40, 420}, std::pair{630, 420}}) {
    EXPECT_EQ(picture->at(x, y), 0xFFFFFFu) << x << ", " << y;
  }
  EXPECT_EQ(picture->at(20, 50), 0u);
  EXPECT_TRUE(terminal.waitForText(6, 17, U" 1")) << terminal.dump();
  const int clears = terminal.screenClears();
  terminal.send("r");
  ASSERT_TRUE(terminal.waitForText(24, 3, kTableHelp)) << terminal.dump();
  EXPECT_GT(terminal.screenClears(), clears) << "the picture is left on the table";
  terminal.send("xn");
  run.expectEndedWith("exit status 0");
  EXPECT_EQ(pictures(), 1);
}

TEST(ProgramOnTerminal, SignalsRestoreTheTerminal) {
  enum class Where { title, lineInput, table, curve };
  struct Case {
    int signalNumber;
    Where where;
  };
  const Case cases[] = {
      {SIGINT, Where::title},     {SIGTERM, Where::title},    {SIGHUP, Where::lineInput},
      {SIGTERM, Where::lineInput}, {SIGINT, Where::table},     {SIGHUP, Where::table},
      {SIGTERM, Where::curve},    {SIGHUP, Where::curve},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.signalNumber) + " at screen " + std::to_string(static_cast<int>(c.where)));
    ProgramRun run(ProgramRun::Catalogue::harbour);
    PseudoTerminal& terminal = run.terminal;
    ASSERT_TRUE(run.titleShown()) << terminal.dump();
    if (c.where == Where::lineInput) {
      terminal.send("\r\r1,1");
      ASSERT_TRUE(terminal.waitForText(8, 56, U"1,1")) << terminal.dump();
    }
    if (c.where == Where::table || c.where == Where::curve) {
      ASSERT_TRUE(run.tableShown("3")) << terminal.dump();
    }
    if (c.where == Where::curve) {
      terminal.send("g");
      ASSERT_TRUE(terminal.waitForText(25, 3, kCurveHelp)) << terminal.dump();
    }
    terminal.signal(c.signalNumber);
    run.expectEndedWith("exit status " + std::to_string(128 + c.signalNumber));
  }
}

TEST(ProgramOnTerminal, RefusesToRunWithoutATerminal) {
  WorkDirectory directory;
  directory.copyFrom(ZORVAL_SOURCE_DIR "/data");
  const PlainRun run = runWithoutTerminal(kProgram, directory.path().string());
  EXPECT_EQ(statusText(run.status), "exit status 2");
  EXPECT_EQ(run.errors, "zorval: standard input is not a terminal\n");
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace zorval::testing
