#include "console/terminal/keys.h"

#include <array>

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
  return {EscapeDecoding::Status::complete, std::move(key), length};
}

EscapeDecoding incomplete() { return {EscapeDecoding::Status::incomplete, {}, 0}; }

EscapeDecoding unknown() { return {EscapeDecoding::Status::unknown, {}, 0}; }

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
      return complete(letterKey(static_cast<char>(c)), i + 1);
    } else {
      return unknown();
    }
  }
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
  return unknown();
}

}  // namespace zorval
