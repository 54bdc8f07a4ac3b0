#include "console/terminal/keys.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "console/frontend.h"
#include "console/terminal/glyphs.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace zorval {
namespace {

struct CursesKey {
  int code;       // curses key code
  char pcCode;    // second character of the key text
};

// Curses key codes with the PC's extended code. The keypad's corner keys (A1, A3, C1, C3)
// and the shifted forms give the same codes as the keys they stand for, as on the PC.
constexpr std::array<CursesKey, 32> kCursesKeys = {{
    {KEY_PPAGE, keycode::pageUp},   {KEY_NPAGE, keycode::pageDown},
    {KEY_UP, keycode::up},          {KEY_DOWN, keycode::down},
    {KEY_LEFT, keycode::left},      {KEY_RIGHT, keycode::right},
    {KEY_HOME, keycode::home},      {KEY_END, keycode::end},
    {KEY_IC, keycode::insert},      {KEY_DC, keycode::deleteKey},
    {KEY_A1, keycode::home},        {KEY_A3, keycode::pageUp},
    {KEY_C1, keycode::end},         {KEY_C3, keycode::pageDown},
    {KEY_SPREVIOUS, keycode::pageUp}, {KEY_SNEXT, keycode::pageDown},
    {KEY_SLEFT, keycode::left},     {KEY_SRIGHT, keycode::right},
    {KEY_SHOME, keycode::home},     {KEY_SEND, keycode::end},
    {KEY_SIC, keycode::insert},     {KEY_SDC, keycode::deleteKey},
    {KEY_F(1), keycode::f1},        {KEY_F(2), keycode::f1 + 1},
    {KEY_F(3), keycode::f1 + 2},    {KEY_F(4), keycode::f1 + 3},
    {KEY_F(5), keycode::f1 + 4},    {KEY_F(6), keycode::f1 + 5},
    {KEY_F(7), keycode::f1 + 6},    {KEY_F(8), keycode::f1 + 7},
    {KEY_F(9), keycode::f1 + 8},    {KEY_F(10), keycode::f10},
}};

// The key of "ESC [ n ~" by its number n.
std::string tildeKey(int number) {
  switch (number) {
    case 1: case 7: return extendedKey(keycode::home);
    case 2: return extendedKey(keycode::insert);
    case 3: return extendedKey(keycode::deleteKey);
    case 4: case 8: return extendedKey(keycode::end);
    case 5: return extendedKey(keycode::pageUp);
    case 6: return extendedKey(keycode::pageDown);
    case 11: case 12: case 13: case 14: case 15:
      return extendedKey(static_cast<char>(keycode::f1 + number - 11));
    case 17: case 18: case 19: case 20: case 21:
      return extendedKey(static_cast<char>(keycode::f1 + 5 + number - 17));
    default: return {};  // F11, F12 and others the PC codes leave out
  }
}

// The key of a final letter shared by the CSI and SS3 forms ("ESC [ A", "ESC O A").
std::string letterKey(char final) {
  switch (final) {
    case 'A': return extendedKey(keycode::up);
    case 'B': return extendedKey(keycode::down);
    case 'C': return extendedKey(keycode::right);
    case 'D': return extendedKey(keycode::left);
    case 'H': return extendedKey(keycode::home);
    case 'F': return extendedKey(keycode::end);
    case 'P': return extendedKey(keycode::f1);
    case 'Q': return extendedKey(keycode::f1 + 1);
    case 'R': return extendedKey(keycode::f1 + 2);
    case 'S': return extendedKey(keycode::f1 + 3);
    default: return {};
  }
}

EscapeDecoding complete(std::string key, std::size_t length) {
  return {EscapeDecoding::Status::complete, std::move(key), length, {}};
}

EscapeDecoding incomplete() { return {EscapeDecoding::Status::incomplete, {}, 0, {}}; }

EscapeDecoding unknown() { return {EscapeDecoding::Status::unknown, {}, 0, {}}; }

// "ESC O x": application cursor keys, F1 to F4, and the keypad in application mode.
EscapeDecoding decodeSs3(std::string_view rest) {
  if (rest.size() < 2) return incomplete();
  const char final = rest[1];
  if (final == 'M') return complete("\r", 2);
  if (final >= 'p' && final <= 'y') return complete(std::string(1, static_cast<char>('0' + final - 'p')), 2);
  constexpr std::string_view keypadSigns = "j*k+l,m-n.o/X=";
  for (std::size_t i = 0; i + 1 < keypadSigns.size(); i += 2) {
    if (keypadSigns[i] == final) return complete(std::string(1, keypadSigns[i + 1]), 2);
  }
  if (final >= 0x40 && final <= 0x7E) return complete(letterKey(final), 2);
  return unknown();
}

// The numbers of a parameter text "12;3;456": nothing when it holds anything else, an empty
// number, or a number above 65535.
std::optional<std::vector<int>> parameterNumbers(std::string_view text) {
  std::vector<int> numbers;
  int value = -1;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 65535) return std::nullopt;
    } else if (c == ';' && value >= 0) {
      numbers.push_back(value);
      value = -1;
    } else {
      return std::nullopt;
    }
  }
  if (value < 0) return std::nullopt;
  numbers.push_back(value);
  return numbers;
}

// "CSI ? class ; feature ... c": the primary device attributes; feature 4 is sixel graphics.
TerminalReply deviceAttributes(std::string_view parameters) {
  const auto numbers = parameterNumbers(parameters);
  TerminalReply reply;
  if (!numbers) {
    reply.kind = TerminalReply::Kind::malformed;
    return reply;
  }
  reply.kind = TerminalReply::Kind::deviceAttributes;
  reply.sixel = std::find(numbers->begin() + 1, numbers->end(), 4) != numbers->end();
  return reply;
}

// "CSI 6 ; height ; width t" and "CSI 4 ; height ; width t"; other window reports are no
// answer to the front end's questions.
TerminalReply windowReport(std::string_view parameters) {
  const auto numbers = parameterNumbers(parameters);
  TerminalReply reply;
  if (numbers && (*numbers)[0] != 4 && (*numbers)[0] != 6) return reply;
  if (!numbers || numbers->size() != 3 || (*numbers)[1] == 0 || (*numbers)[2] == 0) {
    reply.kind = TerminalReply::Kind::malformed;
    return reply;
  }
  reply.kind = (*numbers)[0] == 6 ? TerminalReply::Kind::cellPixels : TerminalReply::Kind::textAreaPixels;
  reply.height = (*numbers)[1];
  reply.width = (*numbers)[2];
  return reply;
}

// "ESC [ params final": parameters are digits and ';', the first one chooses the key of '~'.
EscapeDecoding decodeCsi(std::string_view rest) {
  if (rest.size() >= 2 && rest[1] == '[') {  // the Linux console's F1 to F5
    if (rest.size() < 3) return incomplete();
    if (rest[2] >= 'A' && rest[2] <= 'E') return complete(extendedKey(static_cast<char>(keycode::f1 + rest[2] - 'A')), 3);
    return unknown();
  }
  int first = -1;  // the first parameter, -1 when there is none
  bool inFirst = true;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c >= '0' && c <= '9') {
      if (inFirst && first < 1000) first = (first < 0 ? 0 : first * 10) + (c - '0');
    } else if (c >= 0x20 && c <= 0x3F) {  // separators, private markers, intermediates
      inFirst = false;
    } else if (c >= 0x40 && c <= 0x7E) {
      if (c == '~') return complete(tildeKey(first), i + 1);
      if (c == 'c' && rest.size() > 1 && rest[1] == '?') {
        EscapeDecoding decoding = complete({}, i + 1);
        decoding.reply = deviceAttributes(rest.substr(2, i - 2));
        return decoding;
      }
      if (c == 't') {
        EscapeDecoding decoding = complete({}, i + 1);
        decoding.reply = windowReport(rest.substr(1, i - 1));
        return decoding;
      }
      return complete(letterKey(static_cast<char>(c)), i + 1);
    } else {
      return unknown();
    }
  }
  return incomplete();
}

// The answer of a kitty terminal: "G" control data ";" message, as in "Gi=31;OK".
TerminalReply kittyReply(std::string_view body) {
  TerminalReply reply;
  reply.kind = TerminalReply::Kind::kittyGraphics;
  const std::size_t separator = body.find(';');
  if (separator == std::string_view::npos) {
    reply.kind = TerminalReply::Kind::malformed;
    return reply;
  }
  const std::string_view control = body.substr(1, separator - 1);
  const std::string number = "i=" + std::to_string(kKittyQueryImage);
  bool ours = false;
  for (std::size_t start = 0; start <= control.size();) {
    const std::size_t end = std::min(control.find(',', start), control.size());
    if (control.substr(start, end - start) == number) ours = true;
    start = end + 1;
  }
  reply.ok = ours && body.substr(separator + 1) == "OK";
  return reply;
}

// "ESC _", "ESC P", "ESC ]": a control string up to ST (or BEL for OSC). Another ESC inside
// ends the string unfinished; the sequence it starts is read on its own.
EscapeDecoding decodeControlString(std::string_view rest) {
  for (std::size_t i = 1; i < rest.size(); ++i) {
    if (rest[0] == ']' && rest[i] == '\a') return complete({}, i + 1);
    if (rest[i] != '\x1b') continue;
    if (i + 1 == rest.size()) return incomplete();
    if (rest[i + 1] != '\\') return complete({}, i);
    EscapeDecoding decoding = complete({}, i + 2);
    if (rest[0] == '_' && rest.size() > 1 && rest[1] == 'G') decoding.reply = kittyReply(rest.substr(1, i - 1));
    return decoding;
  }
  if (rest.size() >= kLongestControlString) return complete({}, rest.size());
  return incomplete();
}

}  // namespace

std::string keyFromCurses(bool functionKey, std::uint32_t code) {
  if (functionKey) {
    if (code == static_cast<std::uint32_t>(KEY_ENTER)) return "\r";
    if (code == static_cast<std::uint32_t>(KEY_BACKSPACE)) return "\b";
    for (const CursesKey& key : kCursesKeys) {
      if (static_cast<std::uint32_t>(key.code) == code) return extendedKey(key.pcCode);
    }
    return {};
  }
  if (code == '\r' || code == '\n') return "\r";
  if (code == 8 || code == 127) return "\b";
  if (code == 0) return {};  // a NUL would look like the start of an extended key
  const auto character = unicodeToCp437(code);
  if (!character) return {};
  return std::string(1, static_cast<char>(*character));
}

std::string keyFromCapabilityName(std::string_view name) {
  // Names of the modified keys: the base name, then a digit for the modifiers.
  struct Named {
    std::string_view base;
    char pcCode;
  };
  constexpr Named kNamed[] = {
      {"kUP", keycode::up},     {"kDN", keycode::down},     {"kLFT", keycode::left},
      {"kRIT", keycode::right}, {"kHOM", keycode::home},    {"kEND", keycode::end},
      {"kPRV", keycode::pageUp}, {"kNXT", keycode::pageDown}, {"kIC", keycode::insert},
      {"kDC", keycode::deleteKey},
  };
  for (const Named& named : kNamed) {
    if (name.size() == named.base.size() + 1 && name.substr(0, named.base.size()) == named.base &&
        name.back() >= '2' && name.back() <= '8') {
      return extendedKey(named.pcCode);
    }
  }
  return {};
}

EscapeDecoding decodeEscapeSequence(std::string_view afterEscape) {
  if (afterEscape.empty()) return incomplete();
  if (afterEscape[0] == '[') return decodeCsi(afterEscape);
  if (afterEscape[0] == 'O') return decodeSs3(afterEscape);
  if (afterEscape[0] == '_' || afterEscape[0] == 'P' || afterEscape[0] == ']') return decodeControlString(afterEscape);
  return unknown();
}

}  // namespace zorval
