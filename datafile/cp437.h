// Code page 437, the character set of the console's cells and of every text the program
// prints, and its conversion to Unicode for the terminal and the print spooler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorval {

// The Unicode character of a code page 437 character as the PC's text screen draws it:
// codes 1 to 31 and 127 are their glyphs (smileys, card suits, arrows, the house), code 0
// is a blank, 128 to 255 the accented letters, box, shade, block and Greek characters.
char32_t cp437ToUnicode(std::uint8_t character);

// The code page 437 character of a typed Unicode character, if the code page has one.
// Codes below 32 and 127 are taken as the control codes they are, not as glyphs.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// Encodes one character as UTF-8.
std::string utf8(char32_t character);

// A code page 437 text of lines as UTF-8: every character as its glyph, except CR and LF,
// which stay the line ends they are.
std::string cp437TextToUtf8(std::string_view text);

}  // namespace zorval
