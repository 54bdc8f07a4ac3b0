// The front end shows the console and is its keyboard.
//
// Keys are texts as the program compares them: one character for a key with a character
// code (ENTER is "\r", code 13), or two characters for a key without one: code 0, then the
// key's code (73 PgUp, 81 PgDn, 75 left, 77 right, 72 up, 80 down, 71 Home, 79 End,
// 82 Insert, 83 Delete, 59 to 68 F1 to F10).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace zorval {

class Console;

// Extended key codes (the second character of a two-character key).
namespace keycode {
inline constexpr char enter = 13;
inline constexpr char backspace = 8;
inline constexpr char escape = 27;
inline constexpr char f1 = 59;
inline constexpr char f10 = 68;
inline constexpr char home = 71;
inline constexpr char up = 72;
inline constexpr char pageUp = 73;
inline constexpr char left = 75;
inline constexpr char right = 77;
inline constexpr char end = 79;
inline constexpr char down = 80;
inline constexpr char pageDown = 81;
inline constexpr char insert = 82;
inline constexpr char deleteKey = 83;
}  // namespace keycode

// The two-character text of an extended key.
inline std::string extendedKey(char code) { return std::string{'\0', code}; }

// The character of a one-character key in upper case; '\0' for an extended key.
inline char upperKey(std::string_view key) {
  return key.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))) : '\0';
}

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The next key if one is waiting, else an empty text. Never waits.
  virtual std::string pollKey(const Console& console) = 0;
  // Shows the console as it stands and blocks until a key arrives, without using the CPU
  // meanwhile. The scripted front end throws ScriptExhausted when its keys run out.
  virtual std::string waitKey(const Console& console) = 0;
  // Drops every key typed so far and not yet taken, for a question that ignores earlier
  // keys. Never waits.
  virtual void discardWaitingKeys(const Console& console) = 0;
  // Shows the console as it stands (after long work, before the program ends).
  virtual void present(const Console& console) = 0;
  // A short tone.
  virtual void beep() = 0;
  // Whether a graphics mode of this many text cells can be shown (80 x 30 for 640 x 480).
  virtual bool canShowCells(int rows, int columns) const = 0;
};

}  // namespace zorval
