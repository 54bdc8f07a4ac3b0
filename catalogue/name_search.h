// How well a station's names answer what a person typed: names and queries folded (case,
// accents, apostrophes), the common abbreviations taken as the words they stand for, words
// naming the station's region or country used to narrow, and small typing slips forgiven.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorval::tides {

// Best first. `none` is no match.
enum class MatchRank { exact, prefix, allWords, nearMiss, none };

// The words of a folded text, each abbreviation replaced by the word it stands for:
// st, ste, sainte -> saint; mt -> mount; pt -> point.
std::vector<std::string> searchWords(std::string_view folded);

// A name's words (searchWords of its folded text) and the same run together: what a query is
// compared with, made once for a station's name and kept for every search.
struct NameWords {
  std::vector<std::string> words;
  std::string joined;
};
NameWords nameWords(std::string_view folded);

// A query's words, prepared once for matching against many stations.
class NameQuery {
 public:
  explicit NameQuery(std::string_view text);
  bool empty() const { return words_.empty(); }

  // True when one of the query's words, as typed or as the word it stands for, occurs in the
  // text: a name folded with its blanks left out can only then match by its words.
  bool occursIn(std::string_view compactName) const;

  // The rank of a station by one of its names (folded with foldForMatching) and the places
  // it lies in (country code, country name, region; folded). Query words that name one of the
  // places are left out of the name's comparison when at least one other word remains.
  MatchRank rank(std::string_view foldedName, const std::vector<std::string>& foldedPlaces) const;
  // The same of a name and places whose words were made once (nameWords).
  MatchRank rank(const NameWords& name, const std::vector<NameWords>& places) const;

 private:
  MatchRank rankWords(const std::vector<std::string>& query, const NameWords& name) const;
  std::vector<std::string> words_;
  std::vector<std::string> typed_;  // the words as typed, folded
};

// The number of single-letter insertions, deletions, substitutions and swaps of neighbours
// that turn one word into the other, counted up to limit + 1.
int editDistance(std::string_view a, std::string_view b, int limit);

// True when a query word is a near miss of a name word: one edit in a word of 4 to 7
// letters, two in a longer one; a shorter word must be exact.
bool nearWord(std::string_view query, std::string_view word);

}  // namespace zorval::tides
