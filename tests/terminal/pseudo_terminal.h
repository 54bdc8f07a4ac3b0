// A program run on a pseudo-terminal whose output goes through a terminal emulator
// (libvterm), so tests can read the screen's cells, colours and cursor as a user would see
// them, type keys, resize the terminal and send signals.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace zorval::testing {

using namespace std::chrono_literals;

class PseudoTerminal {
 public:
  PseudoTerminal(int rows, int columns);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The terminal's settings as a program on it sees them, and setting them before a start.
  termios settings() const;
  void setSettings(const termios& settings);

  // Starts the program on the terminal as its controlling terminal, with TERM=xterm-256color
  // and PATH only (plus the sanitizers' options of this process), or with the given
  // environment entries in place of TERM.
  // Signals in ignoredSignals start out ignored, as under nohup.
  void start(const std::string& program, const std::string& directory = {},
             const std::vector<std::string>& environment = {"TERM=xterm-256color"},
             const std::vector<int>& ignoredSignals = {});
  pid_t pid() const { return pid_; }

  // How the terminal answers the program's questions. By default the emulator answers on its
  // own (device attributes without graphics, no window sizes, no kitty graphics). Answers
  // set here replace that: each question gets its text (none when it is empty).
  struct Answers {
    std::string deviceAttributes;  // to "CSI c"
    std::string cellPixels;        // to "CSI 16 t"
    std::string textAreaPixels;    // to "CSI 14 t"
    std::string kittyGraphics;     // to a kitty graphics query (a=q)
  };
  void answerWith(Answers answers);
  // The control strings the program sent (DCS such as sixel pictures, APC such as kitty
  // graphics), each whole from its ESC to its ST, in order. The emulator does not see them.
  const std::vector<std::string>& controlStrings() const { return controlStrings_; }
  // How many times the program cleared the whole screen (ED 2).
  int screenClears() const { return screenClears_; }

  // Types bytes as the terminal's keyboard would send them.
  void send(std::string_view bytes);
  // Changes the terminal's size; the program gets SIGWINCH.
  void resize(int rows, int columns);
  void signal(int signalNumber) const;
  // Closes the terminal's master side, as when the terminal window is closed.
  void hangUp();

  // Reads the program's output until the condition holds; false when time ran out.
  bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);
  // Waits until the text stands at the row and column (counted from 1).
  bool waitForText(int row, int column, std::u32string_view text, std::chrono::milliseconds timeout = 10s);
  // Reads output for a while, for checks that something does not happen.
  void settle(std::chrono::milliseconds time = 300ms);
  // Waits for the program to end and gives its wait status (nullopt when time ran out).
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 10s);

  // What the screen shows, rows and columns counted from 1.
  std::u32string text(int row, int column, int length) const;
  struct Colours {
    int foreground;  // palette index, -1 for the terminal's default, -2 for a direct colour
    int background;
  };
  Colours colours(int row, int column) const;
  bool bold(int row, int column) const;
  bool reverse(int row, int column) const;
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool alternateScreen() const { return alternateScreen_; }
  int bells() const { return bells_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The whole screen as UTF-8 lines, for failure messages.
  std::string dump() const;

 private:
  bool pump(std::chrono::milliseconds timeout);
  // Takes the program's output: control strings and answered questions are taken out, the
  // rest goes to the emulator.
  void take(const char* bytes, std::size_t length);
  void reply(const std::string& answer);
  friend struct EmulatorCallbacks;

  std::optional<Answers> answers_;
  enum class Parse { text, escape, csi, controlString } parse_ = Parse::text;
  std::string sequence_;  // the escape sequence being read
  std::vector<std::string> controlStrings_;
  int screenClears_ = 0;

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int rows_;
  int columns_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  bool alternateScreen_ = false;
  int bells_ = 0;
};

// The terminal settings as one text of every field, so two can be compared and shown.
std::string describe(const termios& settings);

// Settings unlike the pseudo-terminal's defaults, so that a program that merely resets the
// terminal to "sane" settings is told apart from one that restores what it found.
termios unusualSettings(termios settings);

// A program run with standard input from /dev/null and its output captured.
struct PlainRun {
  int status = -1;  // wait status
  std::string output;
  std::string errors;
};
PlainRun runWithoutTerminal(const std::string& program, const std::string& directory = {});

// UTF-8 text of a UTF-32 text, for messages.
std::string toUtf8(std::u32string_view text);

}  // namespace zorval::testing
