// Key decoding: curses key codes, typed characters and raw escape sequences.
#include "console/terminal/keys.h"

#include <gtest/gtest.h>

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace zorval {
namespace {

std::string ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

std::string shown(const std::string& key) {
  std::string out;
  for (const char c : key) out += std::to_string(static_cast<unsigned char>(c)) + " ";
  return out;
}

TEST(CursesKeys, FunctionKeysGiveThePcCodes) {
  struct Case {
    int curses;
    std::string key;
  };
  const Case cases[] = {
      {KEY_PPAGE, ext(73)}, {KEY_NPAGE, ext(81)}, {KEY_UP, ext(72)},     {KEY_DOWN, ext(80)},
      {KEY_LEFT, ext(75)},  {KEY_RIGHT, ext(77)}, {KEY_HOME, ext(71)},   {KEY_END, ext(79)},
      {KEY_IC, ext(82)},    {KEY_DC, ext(83)},    {KEY_F(1), ext(59)},   {KEY_F(2), ext(60)},
      {KEY_F(5), ext(63)},  {KEY_F(9), ext(67)},  {KEY_F(10), ext(68)},  {KEY_A1, ext(71)},
      {KEY_A3, ext(73)},    {KEY_C1, ext(79)},    {KEY_C3, ext(81)},     {KEY_SRIGHT, ext(77)},
      {KEY_SNEXT, ext(81)}, {KEY_ENTER, "\r"},    {KEY_BACKSPACE, "\b"},
      // keys without a PC code are dropped
      {KEY_F(11), ""},      {KEY_F(12), ""},      {KEY_MOUSE, ""},       {KEY_B2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyFromCurses(true, static_cast<std::uint32_t>(c.curses)), c.key)
        << "curses key " << c.curses << " gave " << shown(keyFromCurses(true, static_cast<std::uint32_t>(c.curses)));
  }
}

TEST(CursesKeys, CharactersGiveTheirCodes) {
  struct Case {
    std::uint32_t character;
    std::string key;
  };
  const Case cases[] = {
      {'\r', "\r"},   {'\n', "\r"},      {8, "\b"},         {127, "\b"},      {27, "\x1b"},
      {'\t', "\t"},   {'a', "a"},        {'X', "X"},        {'1', "1"},       {',', ","},
      {' ', " "},     {0x00E9, "\x82"},  {0x00FC, "\x81"},  {0x00A3, "\x9C"},
      // nothing in code page 437, and NUL, which would start an extended key
      {0x4E00, ""},   {0x20AC, ""},      {0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyFromCurses(false, c.character), c.key) << "character " << c.character;
  }
}

TEST(CapabilityNames, ModifiedKeysGiveTheirBaseKey) {
  struct Case {
    std::string_view name;
    std::string key;
  };
  const Case cases[] = {
      {"kRIT5", ext(77)}, {"kLFT3", ext(75)}, {"kUP2", ext(72)},  {"kDN7", ext(80)}, {"kHOM5", ext(71)},
      {"kEND6", ext(79)}, {"kPRV3", ext(73)}, {"kNXT5", ext(81)}, {"kIC2", ext(82)}, {"kDC8", ext(83)},
      {"kRIT", ""},       {"kRIT9", ""},      {"kRIT55", ""},     {"kxIN", ""},      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(keyFromCapabilityName(c.name), c.key) << c.name;
}

TEST(EscapeSequences, CursorEditingAndFunctionKeys) {
  struct Case {
    std::string_view afterEscape;
    std::string key;
  };
  const Case cases[] = {
      // cursor keys in normal and application mode, with modifiers
      {"[A", ext(72)},    {"[B", ext(80)},     {"[C", ext(77)},     {"[D", ext(75)},
      {"OA", ext(72)},    {"OD", ext(75)},     {"[1;5C", ext(77)},  {"[1;2D", ext(75)},
      {"[H", ext(71)},    {"OH", ext(71)},     {"[1~", ext(71)},    {"[7~", ext(71)},
      {"[F", ext(79)},    {"OF", ext(79)},     {"[4~", ext(79)},    {"[8~", ext(79)},
      {"[2~", ext(82)},   {"[3~", ext(83)},    {"[5~", ext(73)},    {"[6~", ext(81)},
      {"[5;5~", ext(73)}, {"[6;2~", ext(81)},
      // function keys: SS3, CSI with numbers, the Linux console's forms
      {"OP", ext(59)},    {"OS", ext(62)},     {"[1;2P", ext(59)},  {"[11~", ext(59)},
      {"[15~", ext(63)},  {"[17~", ext(64)},   {"[20~", ext(67)},   {"[21~", ext(68)},
      {"[[A", ext(59)},   {"[[E", ext(63)},
      // the keypad in application mode
      {"OM", "\r"},       {"Op", "0"},         {"Oy", "9"},         {"Ok", "+"},
      // whole sequences that are no key of the console
      {"[23~", ""},       {"[24~", ""},        {"[I", ""},          {"[?1;2c", ""},
  };
  for (const Case& c : cases) {
    const EscapeDecoding decoding = decodeEscapeSequence(c.afterEscape);
    EXPECT_EQ(decoding.status, EscapeDecoding::Status::complete) << c.afterEscape;
    EXPECT_EQ(decoding.key, c.key) << c.afterEscape << " gave " << shown(decoding.key);
    EXPECT_EQ(decoding.length, c.afterEscape.size()) << c.afterEscape;
  }
}

TEST(EscapeSequences, PartsAndStrangers) {
  for (const std::string_view part : {"", "[", "[1", "[1;5", "[15", "O", "[["}) {
    EXPECT_EQ(decodeEscapeSequence(part).status, EscapeDecoding::Status::incomplete) << "'" << part << "'";
  }
  // Alt with a letter, a stray ESC before text, control bytes inside a sequence
  for (const std::string_view stranger : {"x", "1", "\x1b", "[\x01", "[[Z", "O\x7f"}) {
    EXPECT_EQ(decodeEscapeSequence(stranger).status, EscapeDecoding::Status::unknown) << "'" << stranger << "'";
  }
  // A sequence followed by typed text takes only its own characters.
  const EscapeDecoding decoding = decodeEscapeSequence("[6~12");
  EXPECT_EQ(decoding.status, EscapeDecoding::Status::complete);
  EXPECT_EQ(decoding.key, ext(81));
  EXPECT_EQ(decoding.length, 3u);
}

TEST(TerminalAnswers, DecodedAsAnswersAndNeverAsKeys) {
  using Kind = TerminalReply::Kind;
  struct Case {
    std::string_view afterEscape;
    Kind kind;
    bool flag;  // sixel, or the kitty answer's OK
    int height, width;
  };
  const Case cases[] = {
      {"[?63;1;2;4;6c", Kind::deviceAttributes, true, 0, 0},
      {"[?62;1;6;22c", Kind::deviceAttributes, false, 0, 0},
      {"[?4;6c", Kind::deviceAttributes, false, 0, 0},  // 4 as the class is no feature
      {"[?63;4;:c", Kind::malformed, false, 0, 0},
      {"[?63;;4c", Kind::malformed, false, 0, 0},
      {"[?63;99999999;4c", Kind::malformed, false, 0, 0},
      {"[6;17;8t", Kind::cellPixels, false, 17, 8},
      {"[4;510;640t", Kind::textAreaPixels, false, 510, 640},
      {"[6;0;8t", Kind::malformed, false, 0, 0},
      {"[6;16t", Kind::malformed, false, 0, 0},
      {"[6;16;8;1t", Kind::malformed, false, 0, 0},
      {"[8;30;80t", Kind::none, false, 0, 0},  // a size in cells: not asked
      {"_Gi=31;OK\x1b\\", Kind::kittyGraphics, true, 0, 0},
      {"_Gi=31;ENOENT:no such file\x1b\\", Kind::kittyGraphics, false, 0, 0},
      {"_Gi=7;OK\x1b\\", Kind::kittyGraphics, false, 0, 0},  // another image's answer
      {"_Gi=31\x1b\\", Kind::malformed, false, 0, 0},
      {"P1$r0m\x1b\\", Kind::none, false, 0, 0},           // a DCS string
      {"]11;rgb:0000/0000/0000\a", Kind::none, false, 0, 0},  // an OSC string ended by BEL
  };
  for (const Case& c : cases) {
    const EscapeDecoding decoding = decodeEscapeSequence(c.afterEscape);
    EXPECT_EQ(decoding.status, EscapeDecoding::Status::complete) << c.afterEscape;
    EXPECT_EQ(decoding.key, "") << c.afterEscape;
    EXPECT_EQ(decoding.length, c.afterEscape.size()) << c.afterEscape;
    EXPECT_EQ(decoding.reply.kind, c.kind) << c.afterEscape;
    EXPECT_EQ(c.kind == Kind::kittyGraphics ? decoding.reply.ok : decoding.reply.sixel, c.flag) << c.afterEscape;
    EXPECT_EQ(decoding.reply.height, c.height) << c.afterEscape;
    EXPECT_EQ(decoding.reply.width, c.width) << c.afterEscape;
  }
  // Control strings wait for their end; another ESC inside ends them where it stands.
  for (const std::string_view part : {"_", "_Gi=31;OK", "_Gi=31;OK\x1b", "P1$r", "]11;rgb"}) {
    EXPECT_EQ(decodeEscapeSequence(part).status, EscapeDecoding::Status::incomplete) << part;
  }
  const EscapeDecoding cut = decodeEscapeSequence("_Gi=31;O\x1b[c");
  EXPECT_EQ(cut.status, EscapeDecoding::Status::complete);
  EXPECT_EQ(cut.length, 8u);
  EXPECT_EQ(cut.reply.kind, Kind::none);
  const std::string endless = "_" + std::string(kLongestControlString, 'x');
  EXPECT_EQ(decodeEscapeSequence(endless).status, EscapeDecoding::Status::complete);
}

}  // namespace
}  // namespace zorval
