// The terminal front end: shows the console in a text terminal through ncursesw and reads
// its keyboard.
//
// How the program's main() uses it:
//
//   int main() {
//     if (!zorval::terminalAvailable()) {
//       std::cerr << "zorval: " << zorval::terminalProblem() << '\n';
//       return 2;
//     }
//     try {
//       zorval::TerminalSession session;    // terminal into full-screen mode
//       zorval::TerminalFrontEnd frontEnd;  // needs the session
//       zorval::Console console(frontEnd);
//       ... run the program ...
//       return 0;                           // the session restores the terminal
//     } catch (const std::exception& error) {
//       // The session is gone here: the terminal is already restored.
//       std::cerr << "zorval: " << error.what() << '\n';
//       return 1;
//     }
//   }
//
// Declare the session before the front end and the console, in the same scope, and catch
// exceptions outside that scope so that unwinding restores the terminal before anything is
// written to standard error. The terminal is also restored when the program calls exit()
// (through atexit), on SIGINT, SIGTERM and SIGHUP (the program then ends with status 128 +
// the signal's number), and, as far as a signal handler safely can, on SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT and SIGQUIT (the signal then takes its usual course). Afterwards
// the terminal's settings are exactly those it had before the session, the cursor is shown
// and the normal screen is back.
//
// The console's visible page is shown at the top-left of the terminal (80 x 25 cells), code
// page 437 mapped to Unicode, with the 16 foreground and 8 background colours (bold gives
// the bright colours where the terminal has only 8). A graphics mode takes one terminal
// cell per text cell of the mode (80 x 30 for 640 x 480, 80 x 25 for 640 x 200). Where the
// terminal shows images it is one picture over those cells, the framebuffer scaled to their
// size in pixels, with the screen's texts as text cells on top; it is sent again when the
// framebuffer or the cell size changes and removed when the screen leaves the graphics
// mode. Elsewhere it is shown as braille patterns. Which of the two is decided once, when
// the front end is made: it asks the terminal for its device attributes (sixel graphics),
// the kitty graphics protocol and its cell size in pixels, and waits at most 100 ms for the
// answers; a dumb terminal, one inside tmux or GNU screen, one that does not answer in time
// and one whose answers do not read get braille. The answers come in as keyboard input and
// are read by the key decoder, so none of them becomes a key; keys typed meanwhile are kept.
// After a resize the cell size is asked again, and the answer redraws the picture. A wait
// for a key also wakes for a resize (a SIGWINCH handler beside curses' own feeds a pipe),
// so the screen follows the terminal's size at once even while no key comes.
// A terminal too small for the screen shows a request to enlarge it, wrapped to its width.
// No screen of the program is visible then, so no key is taken for one: the keys typed ahead
// and not yet read when the request goes up, those typed while it stands and those still
// waiting when the screen is drawn again are dropped. pollKey and waitKey show
// the console as it stands before they look at the keyboard; waitKey sleeps in the
// terminal's read and throws TerminalError when the terminal has been closed (a hang-up the
// program was started to ignore). The character set for the screen is the user's where it
// is UTF-8, else C.UTF-8 (only LC_CTYPE changes, so number formatting is untouched).
#pragma once

#include <array>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/terminal/glyphs.h"
#include "console/terminal/images.h"
#include "console/terminal/keys.h"

namespace zorval {

// Why the program cannot run in this terminal (standard input or output is not a terminal,
// the terminal type is unknown or cannot place the cursor), or an empty text when it can.
std::string terminalProblem();
// Whether standard input and output are a terminal the front end can drive.
bool terminalAvailable();

// The terminal could not be put into full-screen mode.
class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Full-screen mode of the terminal for the life of the object: saves the terminal settings,
// starts curses on standard input and output, and restores everything when it ends, also on
// the signals listed above. One session at a time; it throws TerminalError when curses
// cannot start, and std::logic_error when a session is already active.
class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether a session is active now.
  static bool active();
};

// The console's front end on the terminal of the active TerminalSession.
class TerminalFrontEnd : public FrontEnd {
 public:
  // Sets up the colours and asks the terminal whether it shows images (see the top of this
  // file); throws std::logic_error when no session is active.
  TerminalFrontEnd();

  std::string pollKey(const Console& console) override;
  std::string waitKey(const Console& console) override;
  void discardWaitingKeys(const Console& console) override;
  void present(const Console& console) override;
  void beep() override;
  bool canShowCells(int rows, int columns) const override;

  // How the graphics screen is shown: braille, or a picture through a protocol.
  ImageProtocol imageProtocol() const { return protocol_; }
  // The terminal's cell size in pixels, where pictures are shown.
  CellPixels cellPixels() const { return cell_; }

 private:
  // Reads one input from the terminal into the held keys; false when none came (a poll with
  // nothing waiting, a wait that timed out or was interrupted). timeoutMs is -1 to wait for
  // good, 0 to poll. A resize counts as input and redraws; so does a new cell size. Without
  // a console (during the start-up question) nothing is drawn.
  bool readInput(const Console* console, int timeoutMs);
  // Keeps a key for pollKey and waitKey; while the request to enlarge stands, drops it.
  void holdKey(std::string key);
  void takeEscapeSequence(const Console* console);
  void takeReply(const TerminalReply& reply, const Console* console);
  void askForImages();
  void noticeResize();
  void showEnlargeRequest(int rows, int columns);
  // Fills the screen's cells; on the graphics screen as a picture, only the texts.
  void drawCells(const Console& console, bool blankTexts);
  void showPicture(const Console& console);
  void removePicture();
  bool pictureWanted(const Console& console) const;
  int colourPair(int foreground, int background) const;
  unsigned colourAttributes(int foreground, int background) const;

  std::deque<std::string> heldKeys_;
  bool enlargeRequestShown_ = false;  // the request to enlarge stands in place of the screen
  bool droppingWaitingKeys_ = false;  // reading what came in while the request stood
  int colourMode_ = 0;  // 16: 16 colours; 8: 8 colours and bold; 0: no colours
  ImageProtocol protocol_ = ImageProtocol::none;
  CellPixels cell_;
  ImageDetection* detection_ = nullptr;  // the answers being collected at start-up
  std::array<unsigned short, 4> noticedSize_{};  // rows, columns, pixels across and down
  // The picture on the terminal now: the framebuffer and cell size it was made from.
  struct ShownPicture {
    bool shown = false;
    ScreenMode mode = ScreenMode::text;
    CellPixels cell;
    std::vector<std::uint8_t> pixels;
  } picture_;
};

}  // namespace zorval
