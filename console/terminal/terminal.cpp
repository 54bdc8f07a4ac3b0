#include "console/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/terminal/wrap.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace zorval {
namespace {

// --- The session's saved state, shared with the signal handlers ---

// Signals that end the program: the terminal is restored and the program exits with
// 128 + the signal's number, as a shell reports a program ended by a signal.
constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};
// Signals of a fault: the terminal is restored, then the signal takes its course (a core
// dump, or the report of a handler that was there before, such as a sanitizer's).
constexpr std::array<int, 6> kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr std::size_t kHandledSignals = kEndSignals.size() + kFaultSignals.size();

// How long the characters of an escape sequence may trail its ESC, in milliseconds.
constexpr int kEscapeDelayMs = 25;
// How long the terminal has to answer the start-up question, in milliseconds.
constexpr int kAnswerTimeMs = 100;
// The image number of the graphics screen's picture in the kitty protocol.
constexpr int kPictureImage = 1;
// Keys held at most while the program does not read them (the rest are dropped).
constexpr std::size_t kMostHeldKeys = 256;

struct SessionState {
  volatile sig_atomic_t active = 0;  // the terminal is in full-screen mode and must be restored
  SCREEN* screen = nullptr;
  termios savedInput{};   // settings of standard input before the session
  termios savedOutput{};  // settings of standard output before the session
  // Bytes that put the terminal back (attributes off, cursor shown, keypad local, normal
  // screen), written by a signal handler that cannot call curses.
  std::array<char, 512> restoreBytes{};
  volatile sig_atomic_t restoreLength = 0;
  std::size_t ownRestoreLength = 0;  // the session's own bytes, at the end of restoreBytes
  std::array<struct sigaction, kHandledSignals> previous{};
  std::array<bool, kHandledSignals> installed{};
  bool atExitRegistered = false;
  // A byte arrives here on every SIGWINCH, so that a wait for input also wakes for a resize
  // that comes just before it (curses' own handler only sets a flag).
  std::array<int, 2> resizePipe{-1, -1};
  struct sigaction previousResize {};
  bool resizeInstalled = false;
};

SessionState state;

int signalAt(std::size_t index) {
  return index < kEndSignals.size() ? kEndSignals[index] : kFaultSignals[index - kEndSignals.size()];
}

void writeAll(const char* data, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, length);
    if (written > 0) {
      data += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// Restores the terminal from a signal handler: only async-signal-safe calls.
void restoreFromHandler() noexcept {
  if (state.active == 0) return;
  state.active = 0;
  const int savedErrno = errno;
  writeAll(state.restoreBytes.data(), static_cast<std::size_t>(state.restoreLength));
  ::tcsetattr(STDIN_FILENO, TCSANOW, &state.savedInput);
  ::tcsetattr(STDOUT_FILENO, TCSANOW, &state.savedOutput);
  errno = savedErrno;
}

extern "C" void onEndSignal(int signalNumber) {
  restoreFromHandler();
  ::_exit(128 + signalNumber);
}

extern "C" void onFaultSignal(int signalNumber, siginfo_t* info, void* context) {
  restoreFromHandler();
  for (std::size_t index = kEndSignals.size(); index < kHandledSignals; ++index) {
    if (signalAt(index) != signalNumber) continue;
    const struct sigaction& before = state.previous[index];
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
      before.sa_sigaction(signalNumber, info, context);
      return;
    }
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
      before.sa_handler(signalNumber);
      return;
    }
  }
  // The default action: the handler runs with SA_NODEFER, so raise acts at once.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signalNumber, &defaultAction, nullptr);
  ::raise(signalNumber);
}

void installHandlers() {
  sigset_t all;
  sigemptyset(&all);
  for (std::size_t index = 0; index < kHandledSignals; ++index) sigaddset(&all, signalAt(index));
  for (std::size_t index = 0; index < kHandledSignals; ++index) {
    const int signalNumber = signalAt(index);
    state.installed[index] = false;
    if (::sigaction(signalNumber, nullptr, &state.previous[index]) != 0) continue;
    // A signal the program was started to ignore (nohup) stays ignored.
    if ((state.previous[index].sa_flags & SA_SIGINFO) == 0 && state.previous[index].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_mask = all;
    if (index < kEndSignals.size()) {
      action.sa_handler = onEndSignal;
    } else {
      action.sa_sigaction = onFaultSignal;
      action.sa_flags = SA_SIGINFO | SA_NODEFER;
      sigemptyset(&action.sa_mask);
    }
    if (::sigaction(signalNumber, &action, nullptr) == 0) state.installed[index] = true;
  }
}

extern "C" void onResizeSignal(int signalNumber, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  if (state.resizePipe[1] >= 0) {
    const char byte = 1;
    if (::write(state.resizePipe[1], &byte, 1) < 0) {
      // The pipe is full: a wake-up is already waiting.
    }
  }
  errno = savedErrno;
  const struct sigaction& before = state.previousResize;
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signalNumber, info, context);
  } else if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signalNumber);
  }
}

// Put in after curses has set up its own SIGWINCH handler, which it keeps calling.
void installResizeHandler() {
  if (::pipe2(state.resizePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
    state.resizePipe = {-1, -1};
    return;
  }
  struct sigaction action {};
  action.sa_sigaction = onResizeSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  state.resizeInstalled = ::sigaction(SIGWINCH, &action, &state.previousResize) == 0;
}

void restoreResizeHandler() {
  if (state.resizeInstalled) ::sigaction(SIGWINCH, &state.previousResize, nullptr);
  state.resizeInstalled = false;
  for (int& fd : state.resizePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// Takes the wake-ups of the resize pipe.
void drainResizePipe() {
  char bytes[64];
  while (state.resizePipe[0] >= 0 && ::read(state.resizePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void restoreHandlers() {
  for (std::size_t index = 0; index < kHandledSignals; ++index) {
    if (state.installed[index]) ::sigaction(signalAt(index), &state.previous[index], nullptr);
    state.installed[index] = false;
  }
}

// Collects the bytes that put the terminal back, from its terminfo entry.
void prepareRestoreBytes() {
  std::string bytes = "\030";  // CAN: ends an escape sequence that a signal cut short
  for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    const char* text = ::tigetstr(capability);
    if (text != nullptr && text != reinterpret_cast<char*>(-1)) bytes += text;
  }
  const std::size_t length = std::min(bytes.size(), state.restoreBytes.size());
  std::memcpy(state.restoreBytes.data(), bytes.data(), length);
  state.restoreLength = static_cast<sig_atomic_t>(length);
}

// Adds bytes to those that put the terminal back, before the ones already there.
void addRestoreBytes(const std::string& first) {
  const std::size_t before = static_cast<std::size_t>(state.restoreLength);
  if (first.size() + before > state.restoreBytes.size()) return;
  std::memmove(state.restoreBytes.data() + first.size(), state.restoreBytes.data(), before);
  std::memcpy(state.restoreBytes.data(), first.data(), first.size());
  state.restoreLength = static_cast<sig_atomic_t>(first.size() + before);
}

// Ends the session: the terminal's own settings back, the handlers of before back.
void stopSession() noexcept {
  if (state.screen == nullptr) return;
  sigset_t handled, before;
  sigemptyset(&handled);
  for (std::size_t index = 0; index < kEndSignals.size(); ++index) sigaddset(&handled, kEndSignals[index]);
  ::sigprocmask(SIG_BLOCK, &handled, &before);
  if (state.active != 0) {
    state.active = 0;
    // What the front end added (the removal of a picture) goes before curses ends.
    const std::size_t added = static_cast<std::size_t>(state.restoreLength) - state.ownRestoreLength;
    if (added > 0 && added <= static_cast<std::size_t>(state.restoreLength)) writeAll(state.restoreBytes.data(), added);
    ::endwin();
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &state.savedInput);
    ::tcsetattr(STDOUT_FILENO, TCSADRAIN, &state.savedOutput);
  }
  restoreResizeHandler();
  ::delscreen(state.screen);
  state.screen = nullptr;
  restoreHandlers();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

extern "C" void stopSessionAtExit() { stopSession(); }

bool localeIsUtf8() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The screen needs Unicode output: the user's character set where it is UTF-8, else UTF-8.
// Only the character classification changes; numbers are formatted as before.
void chooseUtf8Characters() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && localeIsUtf8()) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && localeIsUtf8()) return;
  }
}

// --- Screen size ---

struct CellCount {
  int rows = 0;
  int columns = 0;
};

// The cell size from the kernel's window size in pixels (unknown where the terminal does
// not set it).
CellPixels windowCell() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return cellFromWindow(size.ws_xpixel, size.ws_ypixel, size.ws_row, size.ws_col);
}

// The size the terminal has now, as the kernel knows it.
CellCount terminalSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  return {LINES, COLS};
}

// Makes curses take a new size even before its resize event has been read.
void followTerminalSize() {
  const CellCount size = terminalSize();
  if (size.rows == LINES && size.columns == COLS) return;
  ::resize_term(size.rows, size.columns);
  ::clearok(curscr, TRUE);
}

// The kernel's window size, cells and pixels, as one value to compare.
std::array<unsigned short, 4> windowSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col, size.ws_xpixel, size.ws_ypixel};
}

// Text cells of the screen the console shows in its current mode.
CellCount screenCells(const Console& console) {
  if (console.mode() == ScreenMode::text) return {kTextRows, kTextColumns};
  return {console.graphics().cellRows, console.graphics().cellColumns};
}

bool screenFits(const Console& console) {
  const CellCount needed = screenCells(console);
  return LINES >= needed.rows && COLS >= needed.columns;
}

// Curses colour numbers of the PC palette's eight base colours (black, blue, green, cyan,
// red, magenta, brown, light grey); the bright colours 8 to 15 are these plus 8.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

// --- Session ---

TerminalSession::TerminalSession() {
  if (state.screen != nullptr) throw std::logic_error("a terminal session is already active");
  if (::tcgetattr(STDIN_FILENO, &state.savedInput) != 0 || ::tcgetattr(STDOUT_FILENO, &state.savedOutput) != 0) {
    throw TerminalError("standard input and output must be a terminal");
  }
  chooseUtf8Characters();
  state.restoreLength = 0;
  installHandlers();
  state.active = 1;
  SCREEN* const screen = ::newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    state.active = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &state.savedInput);
    ::tcsetattr(STDOUT_FILENO, TCSADRAIN, &state.savedOutput);
    restoreHandlers();
    const char* type = std::getenv("TERM");
    throw TerminalError("cannot drive the terminal \"" + std::string(type != nullptr ? type : "") + "\"");
  }
  state.screen = screen;
  installResizeHandler();
  prepareRestoreBytes();
  state.ownRestoreLength = static_cast<std::size_t>(state.restoreLength);
  // Keys one by one without echo; ENTER arrives as code 13; Ctrl-C still interrupts.
  ::cbreak();
  ::noecho();
  ::nonl();
  ::intrflush(stdscr, FALSE);
  ::keypad(stdscr, TRUE);
  ::set_escdelay(kEscapeDelayMs);
  if (!state.atExitRegistered) state.atExitRegistered = std::atexit(stopSessionAtExit) == 0;
}

TerminalSession::~TerminalSession() { stopSession(); }

bool TerminalSession::active() { return state.screen != nullptr && state.active != 0; }

// --- Front end ---

TerminalFrontEnd::TerminalFrontEnd() {
  if (!TerminalSession::active()) throw std::logic_error("the terminal front end needs an active TerminalSession");
  if (::has_colors()) {
    ::start_color();
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
      colourMode_ = 16;
    } else if (COLORS >= 8) {
      colourMode_ = 8;
    }
  }
  for (int foreground = 0; colourMode_ != 0 && foreground < (colourMode_ == 16 ? 16 : 8); ++foreground) {
    for (int background = 0; background < 8; ++background) {
      const int pair = colourPair(foreground, background);
      if (pair == 0) continue;
      const short bright = (colourMode_ == 16 && foreground >= 8) ? 8 : 0;
      ::init_pair(static_cast<short>(pair), static_cast<short>(kCursesColour[foreground & 7] + bright),
                  kCursesColour[background]);
    }
  }
  noticedSize_ = windowSize();
  askForImages();
}

// The start-up question: sent once, the answers read for at most kAnswerTimeMs, or until the
// device attributes (which every terminal sends, and sends last) have come.
void TerminalFrontEnd::askForImages() {
  if (!mayAskForImages(std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY"))) return;
  const std::string questions = imageQuestions();
  writeAll(questions.data(), questions.size());
  ImageDetection detection;
  detection_ = &detection;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeMs);
  while (!detection.finished()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    readInput(nullptr, static_cast<int>(left));
  }
  detection_ = nullptr;
  detection.takeWindowCell(windowCell());
  protocol_ = detection.protocol();
  cell_ = detection.cell();
  // A picture left on the screen by a signal is removed with the terminal's restoration.
  if (protocol_ == ImageProtocol::kitty) addRestoreBytes(kittyRemoval(kPictureImage));
}

void TerminalFrontEnd::takeReply(const TerminalReply& reply, const Console* console) {
  if (reply.kind == TerminalReply::Kind::none) return;
  const CellCount size = terminalSize();
  if (detection_ != nullptr) {
    detection_->take(reply, size.rows, size.columns);
    return;
  }
  // A later answer (to the question after a resize) can only change the cell size.
  if (protocol_ == ImageProtocol::none) return;
  const CellPixels cell = cellFromReply(reply, size.rows, size.columns);
  if (!cell.known() || cell == cell_) return;
  cell_ = cell;
  if (console != nullptr) present(*console);
}

// Pair 1 + foreground * 8 + background; with 8 colours the bright foregrounds share the
// pairs of their base colours and are bold (see colourAttributes). Pair 0 (the terminal's
// own colours) stands for a combination the terminal has too few pairs for: with the usual
// 64 pairs of an 8-colour terminal that is light grey (or white) on light grey alone.
int TerminalFrontEnd::colourPair(int foreground, int background) const {
  if (colourMode_ == 0) return 0;
  const int pair = 1 + (colourMode_ == 16 ? foreground : (foreground & 7)) * 8 + background;
  return pair < COLOR_PAIRS ? pair : 0;
}

unsigned TerminalFrontEnd::colourAttributes(int foreground, int background) const {
  attr_t attributes = A_NORMAL;
  if (colourMode_ != 16 && foreground >= 8) attributes |= A_BOLD;
  if (colourMode_ == 0 && background != 0) attributes |= A_REVERSE;
  return static_cast<unsigned>(attributes);
}

bool TerminalFrontEnd::pictureWanted(const Console& console) const {
  return console.mode() != ScreenMode::text && protocol_ != ImageProtocol::none && cell_.known();
}

void TerminalFrontEnd::drawCells(const Console& console, bool blankTexts) {
  const CellCount cells = screenCells(console);
  const bool graphics = console.mode() != ScreenMode::text;
  const bool picture = pictureWanted(console);
  const TextPage& page = console.page(console.visiblePage());
  std::vector<cchar_t> line(static_cast<std::size_t>(cells.columns) + 1);
  for (int row = 1; row <= cells.rows; ++row) {
    const std::u32string graphicsText =
        graphics && !picture ? graphicsRow(console.graphics(), row) : std::u32string{};
    for (int column = 1; column <= cells.columns; ++column) {
      char32_t character;
      int foreground = 15;
      int background = 0;
      if (picture) {
        const char text = console.graphics().textAt(row, column);
        character = text == 0 || blankTexts ? U' ' : cp437ToUnicode(static_cast<std::uint8_t>(text));
      } else if (graphics) {
        character = graphicsText[column - 1];
      } else {
        const Cell& cell = page.at(row, column);
        character = cp437ToUnicode(cell.character);
        foreground = cell.foreground & 15;
        background = cell.background & 7;
      }
      const wchar_t text[2] = {static_cast<wchar_t>(character), L'\0'};
      ::setcchar(&line[column - 1], text, colourAttributes(foreground, background),
                 static_cast<short>(colourPair(foreground, background)), nullptr);
    }
    ::mvwadd_wchnstr(stdscr, row - 1, 0, line.data(), cells.columns);
    if (COLS > cells.columns) {
      ::wmove(stdscr, row - 1, cells.columns);
      ::wclrtoeol(stdscr);
    }
  }
  if (LINES > cells.rows) {
    ::wmove(stdscr, cells.rows, 0);
    ::wclrtobot(stdscr);
  }
}

// Sends the picture of the graphics screen: the cells under it are blanked first, the
// picture goes to the top-left cell, and the texts are written over it afterwards.
void TerminalFrontEnd::showPicture(const Console& console) {
  const GraphicsScreen& screen = console.graphics();
  drawCells(console, true);
  ::curs_set(0);
  ::wrefresh(stdscr);
  std::string bytes = "\x1b[1;1H";
  if (protocol_ == ImageProtocol::kitty) {
    bytes += kittyRemoval(kPictureImage);
    bytes += kittyPicture(screen, cell_, kPictureImage);
  } else {
    // Sixel display mode puts the picture at the top-left cell without scrolling; terminals
    // that read the mode the other way round place it at the cursor, and keep the cursor
    // beside its last row, so that a picture down to the bottom row scrolls nothing there
    // either.
    bytes += "\x1b[?80h\x1b[?8452h" + sixelPicture(screen, cell_) + "\x1b[?8452l\x1b[?80l";
  }
  // The picture may leave the cursor anywhere; it goes back to the top-left cell, and curses
  // is told so.
  bytes += "\x1b[1;1H";
  writeAll(bytes.data(), bytes.size());
  ::mvcur(0, 0, 0, 0);
  picture_.shown = true;
  picture_.mode = screen.mode;
  picture_.cell = cell_;
  picture_.pixels = screen.pixels;
  drawCells(console, false);
}

// Takes the picture off the terminal: the next refresh clears the whole screen.
void TerminalFrontEnd::removePicture() {
  if (!picture_.shown) return;
  if (protocol_ == ImageProtocol::kitty) {
    const std::string removal = kittyRemoval(kPictureImage);
    writeAll(removal.data(), removal.size());
  }
  ::clearok(curscr, TRUE);
  picture_.shown = false;
  picture_.pixels.clear();
}

void TerminalFrontEnd::present(const Console& console) {
  followTerminalSize();
  if (windowSize() != noticedSize_) noticeResize();
  const CellCount cells = screenCells(console);
  if (!screenFits(console)) {
    // Keys typed for the screen that is no longer seen go; so do those typed from now on.
    if (!enlargeRequestShown_) heldKeys_.clear();
    enlargeRequestShown_ = true;
    removePicture();
    showEnlargeRequest(cells.rows, cells.columns);
    return;
  }
  if (enlargeRequestShown_) {
    // The screen comes back: keys typed while the request stood and not read yet go too. A
    // resize read meanwhile comes back here, and is drawn once they are read.
    if (droppingWaitingKeys_) return;
    droppingWaitingKeys_ = true;
    while (readInput(&console, 0)) {
    }
    droppingWaitingKeys_ = false;
    if (!screenFits(console)) {
      showEnlargeRequest(cells.rows, cells.columns);
      return;
    }
    enlargeRequestShown_ = false;
  }
  if (pictureWanted(console)) {
    const GraphicsScreen& screen = console.graphics();
    if (!picture_.shown || picture_.mode != screen.mode || picture_.cell != cell_ || picture_.pixels != screen.pixels) {
      try {
        showPicture(console);
      } catch (const std::runtime_error&) {
        // The picture could not be made (out of memory in the encoder): braille from now on.
        protocol_ = ImageProtocol::none;
        drawCells(console, false);
      }
    } else {
      drawCells(console, false);
    }
  } else {
    removePicture();
    drawCells(console, false);
  }
  if (console.mode() == ScreenMode::text && console.cursorVisible()) {
    ::curs_set(1);
    ::wmove(stdscr, std::clamp(console.cursorRow(), 1, kTextRows) - 1,
            std::clamp(console.cursorColumn(), 1, kTextColumns) - 1);
  } else {
    ::curs_set(0);
  }
  ::wrefresh(stdscr);
}

void TerminalFrontEnd::showEnlargeRequest(int rows, int columns) {
  const std::string request = "Please enlarge the terminal to at least " + std::to_string(columns) + " x " +
                              std::to_string(rows) + " (it is " + std::to_string(COLS) + " x " +
                              std::to_string(LINES) + " now).";
  ::werase(stdscr);
  // Wrapped to the terminal's width, on as many rows as it has.
  const std::vector<std::string> lines = wrapToWidth(request, COLS);
  for (std::size_t row = 0; row < lines.size() && static_cast<int>(row) < LINES; ++row) {
    ::mvwaddnstr(stdscr, static_cast<int>(row), 0, lines[row].c_str(), COLS);
  }
  ::curs_set(0);
  ::wrefresh(stdscr);
}

void TerminalFrontEnd::holdKey(std::string key) {
  if (enlargeRequestShown_) return;
  if (!key.empty() && heldKeys_.size() < kMostHeldKeys) heldKeys_.push_back(std::move(key));
}

namespace {

bool startsControlString(const std::string& following) {
  return !following.empty() && (following[0] == '_' || following[0] == 'P' || following[0] == ']');
}

// An answer of the terminal that stopped before its end: a control string, or a CSI
// sequence with parameters. Its characters are dropped rather than taken as keys.
bool cutShortAnswer(const std::string& following) {
  return following.size() >= 2 && (startsControlString(following) || following[0] == '[');
}

}  // namespace

// After an ESC that curses did not take as the start of a key: reads the characters that
// follow at once and decodes them as an escape sequence of the terminal: a key, an answer
// to the front end's questions, or a control string.
void TerminalFrontEnd::takeEscapeSequence(const Console* console) {
  std::string following;
  for (;;) {
    const EscapeDecoding decoding = decodeEscapeSequence(following);
    if (decoding.status == EscapeDecoding::Status::complete) {
      // Characters after the sequence (another ESC that ended a control string) are read
      // again, the last one given back first.
      for (std::size_t k = following.size(); k > decoding.length; --k) {
        ::unget_wch(static_cast<wchar_t>(static_cast<unsigned char>(following[k - 1])));
      }
      holdKey(decoding.key);
      takeReply(decoding.reply, console);
      return;
    }
    if (decoding.status == EscapeDecoding::Status::unknown) break;
    ::wtimeout(stdscr, kEscapeDelayMs);
    wint_t next = 0;
    const int result = ::wget_wch(stdscr, &next);
    if (result == ERR) {
      if (cutShortAnswer(following)) return;
      break;
    }
    const bool inString = startsControlString(following);
    if (result != OK || (!inString && (next >= 0x80 || next == 27))) {
      // Not part of a sequence: read it again as the next input.
      if (result == KEY_CODE_YES) {
        ::ungetch(static_cast<int>(next));
      } else {
        ::unget_wch(static_cast<wchar_t>(next));
      }
      if (cutShortAnswer(following)) return;
      break;
    }
    // Inside a control string only its ends matter: other characters stand in as '?'.
    following += next >= 0x80 ? '?' : static_cast<char>(next);
  }
  holdKey("\x1b");
  for (const char character : following) holdKey(keyFromCurses(false, static_cast<unsigned char>(character)));
}

// After a resize: the screen is cleared and drawn again in full, without the picture, and
// the cell size is asked again (a new font size comes with a resize). Curses' resize event
// and the size seen while drawing or waiting lead here once for each new size.
void TerminalFrontEnd::noticeResize() {
  noticedSize_ = windowSize();
  removePicture();
  ::clearok(curscr, TRUE);
  if (protocol_ == ImageProtocol::none || detection_ != nullptr) return;
  // The kernel's window size, where the terminal sets it, gives the new cell size at once;
  // the terminal's answer, where it gives one, follows and counts.
  if (const CellPixels window = windowCell(); window.known()) cell_ = window;
  const std::string questions = cellSizeQuestions();
  writeAll(questions.data(), questions.size());
}

bool TerminalFrontEnd::readInput(const Console* console, int timeoutMs) {
  wint_t input = 0;
  int result = ERR;
  if (timeoutMs >= 0) {
    ::wtimeout(stdscr, timeoutMs);
    result = ::wget_wch(stdscr, &input);
    if (result == ERR) return false;
  } else {
    // What curses holds already, else a sleep until the terminal has input, has gone, or
    // changed its size. The resize pipe closes the gap between looking and sleeping.
    ::wtimeout(stdscr, 0);
    result = ::wget_wch(stdscr, &input);
    if (result == ERR) {
      std::array<pollfd, 2> waits = {pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{state.resizePipe[0], POLLIN, 0}};
      const int ready = ::poll(waits.data(), state.resizePipe[0] >= 0 ? 2 : 1, -1);
      if (ready > 0 && (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        throw TerminalError("the terminal was closed");
      }
      drainResizePipe();
      if (console != nullptr && windowSize() != noticedSize_) {
        noticeResize();
        present(*console);
        return true;
      }
      return false;
    }
  }
  if (result == KEY_CODE_YES && input == KEY_RESIZE) {
    followTerminalSize();
    if (windowSize() != noticedSize_) noticeResize();
    if (console != nullptr) present(*console);
    return true;
  }
  if (result == OK && input == 27) {
    takeEscapeSequence(console);
    return true;
  }
  std::string key = keyFromCurses(result == KEY_CODE_YES, static_cast<std::uint32_t>(input));
  if (key.empty() && result == KEY_CODE_YES && input > KEY_MAX) {
    // A key the terminal's entry defines beyond the standard ones.
    if (const char* name = ::keyname(static_cast<int>(input))) key = keyFromCapabilityName(name);
  }
  holdKey(std::move(key));
  return true;
}

std::string TerminalFrontEnd::pollKey(const Console& console) {
  while (readInput(&console, 0)) {
  }
  present(console);
  if (heldKeys_.empty() || !screenFits(console)) return {};
  std::string key = std::move(heldKeys_.front());
  heldKeys_.pop_front();
  return key;
}

std::string TerminalFrontEnd::waitKey(const Console& console) {
  present(console);
  // While the terminal is too small no key is taken (present() drops them); the wait goes on
  // until a key is typed with the screen in view.
  while (heldKeys_.empty() || !screenFits(console)) readInput(&console, -1);
  std::string key = std::move(heldKeys_.front());
  heldKeys_.pop_front();
  return key;
}

void TerminalFrontEnd::discardWaitingKeys(const Console& console) {
  // Everything the terminal holds now, and the keys held back already.
  while (readInput(&console, 0)) {
  }
  heldKeys_.clear();
}

void TerminalFrontEnd::beep() { ::beep(); }

bool TerminalFrontEnd::canShowCells(int rows, int columns) const {
  const CellCount size = terminalSize();
  return size.rows >= rows && size.columns >= columns;
}

}  // namespace zorval
