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
};

// Decodes the CSI ("ESC [") and SS3 ("ESC O") forms that terminals send for the cursor,
// editing and function keys in either cursor-key mode, with or without modifiers, and the
// Linux console's "ESC [ [ A" function keys.
EscapeDecoding decodeEscapeSequence(std::string_view afterEscape);

}  // namespace zorval
