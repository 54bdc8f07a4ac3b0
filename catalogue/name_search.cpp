/*
 * Ranks how well a typed query fits a station's name. Query and name go through the same folding
 * into words and the same replacement of abbreviations, so either spelling meets the other.
 * NameQuery::rank compares the whole query first, then the query without the words that name a
 * place, and keeps the better result. Each comparison tries equality, then a common beginning,
 * then word by word, where small typing slips still count as a near miss.
 */
#include "catalogue/name_search.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "catalogue/text.h"

namespace zorval::tides {
namespace {

std::string_view standsFor(std::string_view word) {
  if (word == "st" || word == "ste" || word == "sainte") return "saint";
  if (word == "mt") return "mount";
  if (word == "pt") return "point";
  return word;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += w;
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// True when q begins the name word at i, or the name words from i run together ("ijmuiden"
// for "I Jmuiden").
bool beginsAt(std::string_view q, const std::vector<std::string>& words, std::size_t i) {
  std::string run;
  for (std::size_t k = i; k < words.size() && run.size() < q.size(); ++k) {
    run += words[k];
    if (startsWith(run, q)) return true;
    if (!startsWith(q, run)) return false;
  }
  return startsWith(run, q);
}

}  // namespace

std::vector<std::string> searchWords(std::string_view folded) {
  std::vector<std::string> out;
  for (std::string_view w : words(folded)) out.emplace_back(standsFor(w));
  return out;
}

NameWords nameWords(std::string_view folded) {
  NameWords name;
  name.words = searchWords(folded);
  name.joined = joined(name.words);
  return name;
}

NameQuery::NameQuery(std::string_view text) : words_(searchWords(foldForMatching(text))) {
  const std::string folded = foldForMatching(text);
  for (std::string_view w : words(folded)) typed_.emplace_back(w);
}

bool NameQuery::occursIn(std::string_view compactName) const {
  // Both forms are tried because the compact name keeps its abbreviations: "stives" holds the
  // typed "st" but not "saint".
  for (const std::vector<std::string>* list : {&words_, &typed_}) {
    for (const std::string& w : *list) {
      if (compactName.find(w) != std::string_view::npos) return true;
    }
  }
  return false;
}

int editDistance(std::string_view a, std::string_view b, int limit) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  // The difference in length is the least number of edits possible: lengths 5 and 7 with limit 1
  // return 2 without building the table.
  if (std::abs(n - m) > limit) return limit + 1;
  constexpr int kLongest = 63;  // longer words are compared by their first 63 letters
  const int rows = std::min(n, kLongest), columns = std::min(m, kLongest);
  // Optimal string alignment: three rows of the table.
  std::array<int, kLongest + 1> before{}, previous{}, current{};
  for (int j = 0; j <= columns; ++j) previous[static_cast<std::size_t>(j)] = j;
  for (int i = 1; i <= rows; ++i) {
    current[0] = i;
    int best = i;
    for (int j = 1; j <= columns; ++j) {
      const auto J = static_cast<std::size_t>(j);
      const int cost = a[static_cast<std::size_t>(i - 1)] == b[J - 1] ? 0 : 1;
      int d = std::min({previous[J] + 1, current[J - 1] + 1, previous[J - 1] + cost});
      // A swap of neighbours costs one edit on top of the row two back. For "dovre" and "dover"
      // the last cell takes the 0 reached at "dov" and becomes 1, where substitutions alone would
      // give 2.
      if (i > 1 && j > 1 && a[static_cast<std::size_t>(i - 1)] == b[J - 2] && a[static_cast<std::size_t>(i - 2)] == b[J - 1]) {
        d = std::min(d, before[J - 2] + 1);
      }
      current[J] = d;
      best = std::min(best, d);
    }
    // Later rows build on this one and cannot fall back below its smallest value, so the limit is
    // already passed.
    if (best > limit) return limit + 1;
    before = previous;
    previous = current;
  }
  return std::min(previous[static_cast<std::size_t>(columns)], limit + 1);
}

bool nearWord(std::string_view query, std::string_view word) {
  // The longer word sets the allowance: "bay" against "bays" counts as 4 letters and may differ by
  // one edit.
  const std::size_t length = std::max(query.size(), word.size());
  const int allowed = length < 4 ? 0 : length <= 7 ? 1 : 2;
  if (allowed == 0) return query == word;
  return editDistance(query, word, allowed) <= allowed;
}

MatchRank NameQuery::rankWords(const std::vector<std::string>& query, const NameWords& prepared) const {
  const std::vector<std::string>& name = prepared.words;
  if (query.empty() || name.empty()) return MatchRank::none;
  const std::string q = joined(query);
  const std::string& n = prepared.joined;
  // The joined comparison makes blanks irrelevant: "newlondon" is exact for "New London".
  if (query == name || q == n) return MatchRank::exact;
  // All query words but the last must equal the name's words in order; the last need only begin
  // its counterpart, as in "new lon". The size test also keeps the index of that last word inside
  // the name.
  bool prefix = query.size() <= name.size();
  for (std::size_t i = 0; prefix && i + 1 < query.size(); ++i) prefix = query[i] == name[i];
  if ((prefix && startsWith(name[query.size() - 1], query.back())) || startsWith(n, q)) return MatchRank::prefix;
  // Here the order of words no longer matters: "london new" gets allWords for "New London". One
  // word that neither begins anything nor comes close ends the comparison with none.
  bool all = true, near = true;
  for (const std::string& word : query) {
    bool begins = false, close = false;
    for (std::size_t i = 0; i < name.size() && !begins; ++i) {
      begins = beginsAt(word, name, i);
      close = close || nearWord(word, name[i]);
    }
    all = all && begins;
    near = near && (begins || close);
    if (!near) return MatchRank::none;
  }
  return all ? MatchRank::allWords : MatchRank::nearMiss;
}

MatchRank NameQuery::rank(std::string_view foldedName, const std::vector<std::string>& foldedPlaces) const {
  std::vector<NameWords> places;
  for (const std::string& p : foldedPlaces) places.push_back(nameWords(p));
  return rank(nameWords(foldedName), places);
}

MatchRank NameQuery::rank(const NameWords& name, const std::vector<NameWords>& places) const {
  MatchRank best = rankWords(words_, name);
  if (best == MatchRank::exact || places.empty()) return best;
  // The words that name a place of the station, left out: "dover uk", "key west fl".
  std::vector<bool> place(words_.size(), false);
  for (const NameWords& p : places) {
    const std::vector<std::string>& placeWords = p.words;
    // A place as long as the whole query is skipped, since removing it would leave no word to
    // compare.
    if (placeWords.empty() || placeWords.size() >= words_.size()) continue;
    for (std::size_t i = 0; i + placeWords.size() <= words_.size(); ++i) {
      if (std::equal(placeWords.begin(), placeWords.end(), words_.begin() + static_cast<std::ptrdiff_t>(i))) {
        std::fill(place.begin() + static_cast<std::ptrdiff_t>(i),
                  place.begin() + static_cast<std::ptrdiff_t>(i + placeWords.size()), true);
      }
    }
  }
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (!place[i]) rest.push_back(words_[i]);
  }
  // Several places together can still cover every word; then, or when no word was removed, the
  // first rank stands.
  if (rest.empty() || rest.size() == words_.size()) return best;
  // MatchRank lists the best first, so the smaller value is the better rank. "dover uk" ranks none
  // against "Dover" as a whole, but exact once the place "uk" is left out.
  return std::min(best, rankWords(rest, name));
}

}  // namespace zorval::tides
