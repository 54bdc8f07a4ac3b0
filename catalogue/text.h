// Texts of zorval-tides: code page 437 names as UTF-8, names folded for matching, and the
// integer formatting of numbers and times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorval::tides {

// A code page 437 text (the catalogue's) as UTF-8.
std::string cp437ToUtf8(std::string_view text);

// A UTF-8 text folded for matching: letters without accents and in lower case, digits kept,
// apostrophes dropped, every other character a word break; words joined by one blank.
std::string foldForMatching(std::string_view utf8);

// The words of a folded text.
std::vector<std::string_view> words(std::string_view folded);

// True when every word of the folded query begins a word of the folded name.
bool matchesWords(std::string_view foldedName, const std::vector<std::string_view>& queryWords);

// "-0.5", "12.3": a number of tenths with one decimal.
void appendTenths(std::string& out, int tenths);
// Two digits, zero-padded.
void append2(std::string& out, int value);
// "+05:30", "-03:30", "+00:00" from minutes east of UTC; "Z" is not used.
void appendOffset(std::string& out, int minutesEast);

// A decimal number with the given digits after the point ("44.4000").
std::string fixed(double value, int decimals);

}  // namespace zorval::tides
