// The virtual display: pages of 80 x 25 code page 437 cells with colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zorval {

inline constexpr int kTextRows = 25;     // rows of a text page, counted from 1
inline constexpr int kTextColumns = 80;  // columns of a text page, counted from 1
inline constexpr int kTextPages = 8;     // pages of the colour text mode

// One character cell: a code page 437 character and its colours.
struct Cell {
  std::uint8_t character = ' ';  // code page 437
  std::uint8_t foreground = 15;  // 0 to 15, standard text palette
  std::uint8_t background = 0;   // 0 to 7
  bool operator==(const Cell&) const = default;
};

// One text page, rows and columns counted from 1.
struct TextPage {
  std::array<Cell, kTextRows * kTextColumns> cells{};
  Cell& at(int row, int column) { return cells[(row - 1) * kTextColumns + (column - 1)]; }
  const Cell& at(int row, int column) const { return cells[(row - 1) * kTextColumns + (column - 1)]; }
  // The characters of one row as a string of 80 code page 437 bytes.
  std::string rowText(int row) const;
  bool operator==(const TextPage&) const = default;
};

}  // namespace zorval
