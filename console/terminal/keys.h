// Decoding of what the terminal's keyboard delivers into the console's key texts (see
// console/frontend.h): one character for a key with a character code, code 0 and the PC key
// code for a key without one. Pure functions, so they are tested without a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorval {

// The key text of one input read from curses: a typed character (functionKey false, code is
// its Unicode value) or a curses key code (functionKey true, code is KEY_NPAGE and so on).
// ENTER (13, 10, KEY_ENTER) gives "\r", Backspace (8, 127, KEY_BACKSPACE) gives "\b", other
// characters their code page 437 code. An empty text means the input is no key of the console
// (a character outside code page 437, a key without a PC code); it is dropped.
std::string keyFromCurses(bool functionKey, std::uint32_t code);

// The key text of a key that curses knows only by its terminfo capability name, such as the
// modified cursor keys of xterm ("kRIT5" for Ctrl and right arrow): the key without its
// modifier, or an empty text.
std::string keyFromCapabilityName(std::string_view name);

// What the terminal answered to one of the front end's questions (see images.h). Answers
// come in through the keyboard, so the key decoder reads them and they never become keys.
struct TerminalReply {
  enum class Kind {
    none,              // the sequence is no answer (a key, or something unasked)
    deviceAttributes,  // "CSI ? class ; feature ; ... c"
    cellPixels,        // "CSI 6 ; height ; width t": one text cell in pixels
    textAreaPixels,    // "CSI 4 ; height ; width t": the text area in pixels
    kittyGraphics,     // "ESC _ G ... ; message ESC \"
    malformed,         // shaped like an answer, but its contents do not read
  };
  Kind kind = Kind::none;
  bool sixel = false;  // deviceAttributes: feature 4 is listed
  bool ok = false;     // kittyGraphics: the message is "OK" for the question's image number
  int height = 0;      // cellPixels, textAreaPixels
  int width = 0;
};

// An escape sequence that curses did not know, decoded from the characters after ESC.
struct EscapeDecoding {
  enum class Status {
    complete,    // a whole sequence: key is its text (empty for one that is no key)
    incomplete,  // could still become a sequence: wait briefly for more characters
    unknown,     // no sequence: ESC was a key of its own and the characters are keys too
  };
  Status status = Status::unknown;
  std::string key;
  std::size_t length = 0;  // complete: how many characters after ESC the sequence took
  TerminalReply reply;     // complete: the answer the sequence carries, if any
};

// The image number of the front end's graphics question to a kitty terminal.
inline constexpr int kKittyQueryImage = 31;
// Longest control string (after ESC, up to its terminator) that is read; a longer one is
// taken as complete at this length, its contents dropped.
inline constexpr std::size_t kLongestControlString = 4096;

// Decodes the CSI ("ESC [") and SS3 ("ESC O") forms that terminals send for the cursor,
// editing and function keys in either cursor-key mode, with or without modifiers, the Linux
// console's "ESC [ [ A" function keys, and the terminal's answers: device attributes and
// window sizes (CSI forms) and the control strings APC ("ESC _"), DCS ("ESC P") and OSC
// ("ESC ]"), ended by ST ("ESC \\") or, for OSC, BEL. Control strings are no keys.
EscapeDecoding decodeEscapeSequence(std::string_view afterEscape);

}  // namespace zorval
