// Code page 437 texts as the terminal and the print spooler receive them.
#include "datafile/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zorval {
namespace {

TEST(Cp437, BytesBecomeTheirUnicodeCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"Tide 15:04", "Tide 15:04"},   // ASCII stays
      {"\xB0\xB2", "░▓"},             // moon-mark shades
      {"\xB1\xDB", "▒█"},
      {"\xC9\xCD\xBB\xBA\xC8\xBC", "╔═╗║╚╝"},  // double frame
      {"\xDA\xC4\xBF\xB3\xC0\xD9", "┌─┐│└┘"},  // single frame
      {"\x81\x82\x84\x94\xE1\xF8", "üéäöß°"},
      {"\x01\x7F\xFF", "☺⌂\u00A0"},
      {"a\r\nb", "a\r\nb"},           // line ends stay controls
  };
  for (const auto& [cp437, utf8] : cases) {
    EXPECT_EQ(cp437TextToUtf8(cp437), utf8);
  }
  // Every byte maps to one character, and the upper half never to ASCII.
  for (int b = 0x80; b <= 0xFF; ++b) EXPECT_GE(cp437ToUnicode(static_cast<std::uint8_t>(b)), 0xA0u) << b;
}

}  // namespace
}  // namespace zorval
