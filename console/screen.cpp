/*
 * Joins one row's cell characters into a fixed-width string, leaving out the colours.
 */
#include "console/screen.h"

namespace zorval {

std::string TextPage::rowText(int row) const {
  std::string text(kTextColumns, ' ');
  for (int column = 1; column <= kTextColumns; ++column) text[column - 1] = static_cast<char>(at(row, column).character);
  return text;
}

}  // namespace zorval
