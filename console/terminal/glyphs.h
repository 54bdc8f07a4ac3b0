// What the terminal shows for the console's cells: code page 437 as Unicode, and the
// graphics screen as braille patterns. Pure functions, so they are tested without a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/graphics.h"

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

// The first braille pattern character; a pattern adds its dots' bits.
inline constexpr char32_t kBrailleBlank = U'\u2800';

// The braille pattern standing for one text cell of a graphics screen (rows and columns of
// the mode's text cells, counted from 1). The cell's pixels are split into 2 x 4 parts
// (4 x 4 pixels of a 8 x 16 cell, 4 x 2 of an 8 x 8 cell); a dot is lit when any pixel of
// its part is lit, so that lines one pixel wide stay visible.
char32_t brailleCell(const GraphicsScreen& screen, int cellRow, int cellColumn);

// What the terminal shows on one text row of a graphics screen: the braille pattern of each
// cell, or the cell's text character (as Unicode) where text was written over it.
std::u32string graphicsRow(const GraphicsScreen& screen, int cellRow);

}  // namespace zorval
