// What the terminal shows for the graphics screen: braille patterns, with the screen's texts
// (code page 437, datafile/cp437.h) over their cells. Pure functions, so they are tested
// without a terminal.
#pragma once

#include <string>

#include "datafile/cp437.h"
#include "console/graphics.h"

namespace zorval {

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
