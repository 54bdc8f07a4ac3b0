/*
 * Converts catalogue names to UTF-8, folds names and queries to a common form for searching, and
 * formats numbers and times. For a search, foldForMatching reduces both texts to lower-case words
 * joined by single blanks, words splits the folded query, and matchesWords looks for each piece at
 * the start of a word in the folded name. Both sides must be folded first, since the matching
 * itself compares bytes exactly. The append functions add to the end of the caller's string and
 * leave what it already holds.
 */
#include "catalogue/text.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "datafile/cp437.h"

namespace zorval::tides {
namespace {

using namespace std::string_view_literals;

// Base letters of U+00C0 to U+017F, lower case; '\0' for a character that is no letter.
constexpr std::string_view kLatin1 =
    "aaaaaaaceeeeiiiidnooooo\0ouuuuyts"   // U+00C0 to U+00DF (x is U+00D7, the multiplication sign)
    "aaaaaaaceeeeiiiidnooooo\0ouuuuyty"sv;  // U+00E0 to U+00FF
// Holds 128 entries, one for each code point from U+0100 to U+017F, all of them letters; that is
// why the lookup in foldForMatching needs no test for '\0' here.
constexpr std::string_view kLatinExtendedA =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllllllln"
    "nnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs"sv;

// The next code point of a UTF-8 text; an invalid byte is taken as itself.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  // Needs i below text.size(). Each path moves i forward by at least one byte, which is what ends
  // the caller's loop.
  const auto byte = static_cast<unsigned char>(text[i]);
  // The high bits of the first byte give the sequence length; 0 marks a byte that cannot start
  // one, such as a stray continuation byte.
  int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
    ++i;
    return byte;
  }
  char32_t cp = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    // A broken sequence uses up only its first byte, so the byte that broke it is read afresh and
    // an ordinary letter there is not lost.
    if ((next & 0xC0) != 0x80) {
      ++i;
      return byte;
    }
    // Each continuation byte adds six bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9.
    cp = (cp << 6) | (next & 0x3F);
  }
  i += static_cast<std::size_t>(length);
  return cp;
}

}  // namespace

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // A byte from 0x80 up becomes one code point but several UTF-8 bytes, so the result can
      // outgrow the reserved size.
      out += utf8(cp437ToUnicode(byte));
    }
  }
  return out;
}

std::string foldForMatching(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A break is only remembered, and is written when the next letter arrives. Runs of separators
  // thus shrink to one blank, and none appears at either end: "St. John's" becomes "st johns".
  bool pendingBreak = false;
  auto letter = [&](char c) {
    if (pendingBreak && !out.empty()) out += ' ';
    pendingBreak = false;
    out += c;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = nextCodePoint(text, i);
    if (cp >= 'A' && cp <= 'Z') {
      letter(static_cast<char>(cp - 'A' + 'a'));
    } else if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) {
      letter(static_cast<char>(cp));
    } else if (cp == '\'' || cp == 0x2019 || cp == 0x2018 || cp == '`') {
      // "John's" and "Johns" are one word
    } else if (cp >= 0xC0 && cp < 0x100 && kLatin1[cp - 0xC0] != '\0') {
      letter(kLatin1[cp - 0xC0]);
      // The table holds one letter per character, so the second is added here. No blank can come
      // between them, because the first call has cleared the pending break.
      if (cp == 0xDF) letter('s');               // sharp s
      if (cp == 0xC6 || cp == 0xE6) letter('e');  // ae
    } else if (cp >= 0x100 && cp < 0x180) {
      letter(kLatinExtendedA[cp - 0x100]);
      if (cp == 0x152 || cp == 0x153) letter('e');  // oe
    } else {
      pendingBreak = true;
    }
  }
  return out;
}

// The views point into the folded text, which must outlive them and stay unchanged.
std::vector<std::string_view> words(std::string_view folded) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  while (from < folded.size()) {
    std::size_t end = folded.find(' ', from);
    if (end == std::string_view::npos) end = folded.size();
    // Skips the empty pieces that leading or doubled blanks would produce.
    if (end > from) out.push_back(folded.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

bool matchesWords(std::string_view foldedName, const std::vector<std::string_view>& queryWords) {
  for (std::string_view word : queryWords) {
    bool found = false;
    // An occurrence inside a word does not count, so the search goes on one character further:
    // "port" in "newport portland" is passed over at 3 and accepted at 8.
    for (std::size_t at = foldedName.find(word); at != std::string_view::npos && !found;
         at = foldedName.find(word, at + 1)) {
      found = at == 0 || foldedName[at - 1] == ' ';
    }
    if (!found) return false;
  }
  // Also reached with no query words, so an empty query matches every name. Word order is not
  // checked, and two query words may match the same word of the name.
  return true;
}

// Meant for 0 to 99; of a larger value only the last two digits are written, so 123 gives "23".
void append2(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void appendTenths(std::string& out, int tenths) {
  // The sign is written first because the division below would lose it: -5 / 10 is 0, yet the
  // result must read "-0.5".
  if (tenths < 0) {
    out += '-';
    tenths = -tenths;
  }
  char digits[16];
  int n = 0;
  int whole = tenths / 10;
  // Digits come out lowest first and are then written in reverse. The loop runs at least once, so
  // 5 still gets its leading zero in "0.5".
  do {
    digits[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  while (n > 0) out += digits[--n];
  out += '.';
  out += static_cast<char>('0' + tenths % 10);
}

void appendOffset(std::string& out, int minutesEast) {
  out += minutesEast < 0 ? '-' : '+';
  // Splitting the magnitude keeps the sign out of both parts: -210 gives 3 and 30, written
  // "-03:30".
  const int magnitude = minutesEast < 0 ? -minutesEast : minutesEast;
  append2(out, magnitude / 60);
  out += ':';
  append2(out, magnitude % 60);
}

std::string fixed(double value, int decimals) {
  // std::to_chars in fixed form with a precision writes what printf's "%.*f" writes (C locale),
  // at a fraction of its cost. Beyond 1e40 or so the buffer would not hold it: printf then.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // std::to_chars writes no terminating zero, so the string is built from the range up to `end`.
  if (ec == std::errc()) return std::string(buffer, end);
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace zorval::tides
