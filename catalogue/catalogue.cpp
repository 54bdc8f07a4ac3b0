#include "catalogue/catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string.h>

#include "datafile/errors.h"
#include "datafile/hostfile.h"
#include "datafile/items.h"
#include "catalogue/substation_list.h"
#include "catalogue/csv_records.h"
#include "catalogue/text.h"

namespace zorval::tides {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNone = kNoColumn;
constexpr std::size_t kLargestTable = 64 << 20;  // STATIONS.CSV; far above a catalogue of every station
constexpr int kItemsPerStation = 17;             // of a list file

bool isListName(std::string_view name) {
  if (name.size() < 8 || name.substr(0, 7) != "SUBREG.") return false;
  return name.find_first_not_of("0123456789", 7) == std::string_view::npos;
}

bool isFileStem(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The offset after n items of a list file from `at`: items end at a comma or a line end, a
// quoted text at its closing quote (and the terminator after it).
std::size_t skipItems(std::string_view content, std::size_t at, int n) {
  for (int i = 0; i < n && at < content.size(); ++i) {
    while (at < content.size() && content[at] == ' ') ++at;
    if (at < content.size() && content[at] == '"') {
      const std::size_t close = content.find('"', at + 1);
      at = close == std::string_view::npos ? content.size() : close + 1;
    }
    while (at < content.size() && content[at] != ',' && content[at] != '\r' && content[at] != '\n') ++at;
    if (at < content.size() && content[at] == '\r') ++at;
    if (at < content.size() && (content[at] == ',' || content[at] == '\n')) ++at;
  }
  return at;
}

// The datum named at the end of a note: "MLLW" from "... Heights above mean lower low water
// (MLLW)", or the words after "Heights above ".
std::string datumOfNote(const std::string& note) {
  const std::size_t open = note.rfind('(');
  const std::size_t close = note.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open + 1 && close + 1 == note.size()) {
    return note.substr(open + 1, close - open - 1);
  }
  const std::string marker = "Heights above ";
  const std::size_t at = note.rfind(marker);
  if (at == std::string::npos) return {};
  return note.substr(at + marker.size());
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

std::vector<std::string> splitAliases(const std::string& aliases) {
  std::vector<std::string> out;
  for (std::size_t from = 0; from < aliases.size();) {
    std::size_t end = aliases.find(';', from);
    if (end == std::string::npos) end = aliases.size();
    if (end > from) out.push_back(aliases.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

// The names people also use for a country: "uk" for GB, "usa" for US.
std::vector<std::string> placesOf(const Station& s) {
  std::vector<std::string> places;
  for (const std::string* text : {&s.country, &s.countryName, &s.region}) {
    if (!text->empty()) places.push_back(foldForMatching(*text));
  }
  if (s.country == "GB") places.insert(places.end(), {"uk", "britain", "great britain"});
  if (s.country == "US") places.insert(places.end(), {"usa", "united states of america"});
  return places;
}

int lineNumber(std::string_view text, std::size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The row that begins at offset, its position left as the table gives it. Throws Failure
// naming the line for a field that is wrong.
std::unique_ptr<Station> parseRow(std::string_view text_, const CatalogueColumns& c, std::size_t offset) {
  std::size_t at = offset;
  std::vector<std::string> fields;
  nextRecord(text_, at, fields, "STATIONS.CSV");
  const auto wrong = [&](const std::string& what) {
    return Failure("STATIONS.CSV line " + std::to_string(lineNumber(text_, offset)) + ": " + what);
  };
  if (fields.size() != c.count) {
    throw wrong(std::to_string(fields.size()) + " fields, the header has " + std::to_string(c.count));
  }
  auto field = [&](std::size_t column) -> std::string { return column == kNone ? std::string() : fields[column]; };
  auto degrees = [&](std::size_t column, double limit, const char* what) -> std::optional<double> {
    const std::string text = field(column);
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop != text.data() + text.size() || !std::isfinite(value) || std::abs(value) > limit) {
      throw wrong(std::string("the ") + what + " \"" + text + "\" is not a number of degrees from " +
                  fixed(-limit, 0) + " to " + fixed(limit, 0));
    }
    return value;
  };
  auto station = std::make_unique<Station>();
  Station& s = *station;
  s.list = fields[c.list];
  const std::string& position = fields[c.position];
  if (!position.empty()) {
    const auto [stop, error] = std::from_chars(position.data(), position.data() + position.size(), s.position);
    if (error != std::errc() || stop != position.data() + position.size()) throw wrong("the position is not a number");
  }
  s.name = cp437ToUtf8(fields[c.name]);
  s.referenceFile = fields[c.reference];
  s.sourceId = fields[c.id];
  if (fields[c.type] == "reference") {
    s.type = StationType::reference;
  } else if (fields[c.type] == "subordinate") {
    s.type = StationType::subordinate;
  } else {
    throw wrong("the type \"" + fields[c.type] + "\" is neither reference nor subordinate");
  }
  s.licence = field(c.licence);
  s.latitude = degrees(c.latitude, 90.0, "latitude");
  s.longitude = degrees(c.longitude, 180.0, "longitude");
  s.zone = field(c.zone);
  s.datum = field(c.datum);
  s.referenceSourceId = field(c.referenceId);
  s.country = field(c.country);
  s.countryName = cp437ToUtf8(field(c.countryName));
  s.region = cp437ToUtf8(field(c.region));
  s.aliases = splitAliases(cp437ToUtf8(field(c.aliases)));
  s.kind = field(c.kind);
  s.file = field(c.file);
  return station;
}


// A text folded and run together, letters and digits only, as a query's words are looked for,
// into `compact`.
void compactText(std::string_view raw, std::string& compact) {
  compact.clear();
  if (isAscii(raw)) {
    for (char ch : raw) {
      if (ch >= 'A' && ch <= 'Z') compact += static_cast<char>(ch - 'A' + 'a');
      else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) compact += ch;
    }
  } else {
    for (char ch : foldForMatching(cp437ToUtf8(raw))) {
      if (ch != ' ') compact += ch;
    }
  }
}

// The name and aliases of a row as they lie, for a row without quotes that has them.
struct RawNames {
  std::string_view name, aliases;
};
std::optional<RawNames> rawNames(std::string_view line, const CatalogueColumns& c) {
  if (std::memchr(line.data(), '"', line.size()) != nullptr) return std::nullopt;
  const std::optional<std::string_view> name = rawField(line, c.name);
  const std::optional<std::string_view> aliases =
      c.aliases == kNone ? std::optional<std::string_view>("") : rawFieldFromEnd(line, c.count - 1 - c.aliases);
  if (!name || !aliases) return std::nullopt;
  return RawNames{*name, *aliases};
}

// A row's names and places as the search compares them, into r. Ranked by the row's texts as
// they lie, for a row without quotes: a row that is wrong elsewhere is refused only when a
// request comes to use it. A row with quotes is parsed whole; one that cannot be parsed keeps
// its failure.
void makeNames(SearchRow& r, std::string_view line, std::string_view text, const CatalogueColumns& c) {
  r.names.clear();
  r.places.clear();
  r.error.clear();
  std::vector<std::string_view> fields;
  Station plain;
  const Station* s = &plain;
  std::unique_ptr<Station> parsed;
  if (splitPlainFields(line, fields) && fields.size() == c.count) {
    auto field = [&](std::size_t column) { return column == kNone ? std::string() : cp437ToUtf8(fields[column]); };
    plain.name = field(c.name);
    plain.country = field(c.country);
    plain.countryName = field(c.countryName);
    plain.region = field(c.region);
    plain.aliases = splitAliases(field(c.aliases));
  } else {
    try {
      parsed = parseRow(text, c, r.offset);
    } catch (const Failure& failure) {
      r.error = failure.what();
      return;
    }
    s = parsed.get();
  }
  for (const std::string& place : placesOf(*s)) r.places.push_back(nameWords(place));
  r.names.push_back(nameWords(foldForMatching(s->name)));
  for (const std::string& alias : s->aliases) r.names.push_back(nameWords(foldForMatching(alias)));
}

}  // namespace

const char* typeName(StationType type) { return type == StationType::reference ? "reference" : "subordinate"; }

std::string readFile(const fs::path& path) { return readFile(path, kLargestDataFile); }

std::string readFile(const fs::path& path, std::size_t limit) {
  try {
    return readRegularFile(path, limit);
  } catch (const NumberedError& error) {
    throw Failure("cannot read " + path.string() + ": " + error.detail());
  }
}

StationTable::StationTable(fs::path dir) : dir_(std::move(dir)) {
  const std::string name = (dir_ / "STATIONS.CSV").string();
  text_ = readFile(dir_ / "STATIONS.CSV", kLargestTable);
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
    throw Failure(name + " begins with a UTF-8 byte-order mark; the table is code page 437 text without one");
  }
  const std::size_t firstLineEnd = text_.find('\n');
  if (text_.find('\r') != std::string_view::npos &&
      (firstLineEnd == std::string_view::npos || text_.find('\r') + 1 != firstLineEnd)) {
    throw Failure(name + ": its lines end in CR alone; the table's lines end in CR LF or LF");
  }
  std::size_t at = 0;
  std::vector<std::string> fields;
  if (!nextRecord(text_, at, fields, name)) throw Failure(name + " is empty");
  firstRow_ = at;
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < fields.size(); ++i) column[fields[i]] = i;
  auto index = [&](const char* wanted, bool required) -> std::size_t {
    auto it = column.find(wanted);
    if (it == column.end()) {
      if (required) throw Failure(name + " has no column " + wanted);
      return kNone;
    }
    return it->second;
  };
  CatalogueColumns& c = columns_;
  c.list = index("list", true);
  c.position = index("position", true);
  c.name = index("name", true);
  c.reference = index("reference_file", true);
  c.id = index("source_id", true);
  c.type = index("type", true);
  c.licence = index("licence", false);
  c.latitude = index("latitude", false);
  c.longitude = index("longitude", false);
  c.zone = index("zone", false);
  c.datum = index("datum", false);
  c.referenceId = index("reference_source_id", false);
  c.country = index("country", false);
  c.countryName = index("country_name", false);
  c.region = index("region", false);
  c.aliases = index("aliases", false);
  c.kind = index("kind", false);
  c.file = index("file", false);
  c.count = fields.size();
}


void StationTable::prepareSearch() const {
  std::call_once(searchOnce_, [this] {
    forEachLine(text_, firstRow_, [&](std::size_t begin, std::string_view line) {
      SearchRow& r = searchRows_.emplace_back();
      r.offset = begin;
      if (const std::optional<RawNames> raw = rawNames(line, columns_)) {
        r.filterable = true;
        compactText(raw->name, r.compactName);
        compactText(raw->aliases, r.compactAliases);
      }
      makeNames(r, line, text_, columns_);
    });
    searchReady_.store(true, std::memory_order_release);
  });
}

Catalogue::Catalogue(fs::path dir) : Catalogue(std::make_shared<const StationTable>(std::move(dir))) {}

Catalogue::Catalogue(std::shared_ptr<const StationTable> table)
    : table_(std::move(table)), dir_(table_->dir()), text_(table_->text()), columns_(table_->columns()),
      firstRow_(table_->firstRow()) {}

template <class Visit>
void Catalogue::forEachRow(Visit visit) const {
  // Rows are lines: the catalogue's fields hold no line ends.
  forEachLine(text_, firstRow_, visit);
}

const Station* Catalogue::row(std::size_t offset) {
  auto found = parsed_.find(offset);
  if (found != parsed_.end()) return found->second.get();
  std::unique_ptr<Station> station = parseRow(text_, columns_, offset);
  if (!station->latitude || !station->longitude) fillFromList(*station);
  return parsed_.emplace(offset, std::move(station)).first->second.get();
}

std::vector<Match> Catalogue::matches(const std::string& text) {
  const NameQuery query(text);
  if (query.empty()) return {};
  const auto rank = [&](const SearchRow& r) {
    if (!r.error.empty()) throw Failure(r.error);
    MatchRank best = MatchRank::none;
    for (const NameWords& name : r.names) best = std::min(best, query.rank(name, r.places));
    return best;
  };
  // A row whose names hold none of the query's words (run together, as typed or as the word an
  // abbreviation stands for) can only be a near miss: the first pass looks no further at it.
  // The near misses are looked for, every row ranked, only when no row holds the words.
  std::vector<std::pair<MatchRank, std::size_t>> found;
  if (const std::vector<SearchRow>* rows = table_->searchRows()) {
    for (const SearchRow& r : *rows) {
      if (r.filterable && !query.occursIn(r.compactName) && !query.occursIn(r.compactAliases)) continue;
      const MatchRank best = rank(r);
      if (best < MatchRank::nearMiss) found.emplace_back(best, r.offset);
    }
    for (std::size_t i = 0; found.empty() && i < rows->size(); ++i) {
      if (rank((*rows)[i]) == MatchRank::nearMiss) found.emplace_back(MatchRank::nearMiss, (*rows)[i].offset);
    }
  } else {
    // Not made ready: each row read as the search comes to it, its names made only when its
    // compact texts hold a word.
    SearchRow r;
    std::string compact;
    const auto mayHoldWords = [&](std::string_view raw) {
      compactText(raw, compact);
      return query.occursIn(compact);
    };
    forEachRow([&](std::size_t begin, std::string_view line) {
      const std::optional<RawNames> raw = rawNames(line, columns_);
      if (raw && !mayHoldWords(raw->name) && !mayHoldWords(raw->aliases)) return;
      r.offset = begin;
      makeNames(r, line, text_, columns_);
      const MatchRank best = rank(r);
      if (best < MatchRank::nearMiss) found.emplace_back(best, begin);
    });
    if (found.empty()) {
      forEachRow([&](std::size_t begin, std::string_view line) {
        r.offset = begin;
        makeNames(r, line, text_, columns_);
        if (rank(r) == MatchRank::nearMiss) found.emplace_back(MatchRank::nearMiss, begin);
      });
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Match> out;
  out.reserve(found.size());
  for (const auto& [rank, offset] : found) out.push_back({row(offset), rank});
  return out;
}

std::vector<Match> Catalogue::search(const std::string& text) { return matches(text); }

const Station* Catalogue::resolve(const std::string& text, std::vector<const Station*>& ambiguous,
                                  const std::string& kind) {
  ambiguous.clear();
  if (NameQuery(text).empty()) throw Failure("--station needs a name");
  std::vector<Match> found = matches(text);
  if (!kind.empty()) std::erase_if(found, [&](const Match& m) { return kindOf(*m.station) != kind; });
  if (found.empty()) {
    throw Failure("no " + (kind.empty() ? std::string() : kind + " ") + "station matches \"" + text +
                  "\" (see: zorval-tides search " + text + ")");
  }
  const std::size_t exact = static_cast<std::size_t>(
      std::count_if(found.begin(), found.end(), [](const Match& m) { return m.rank == MatchRank::exact; }));
  if (exact == 1 || found.size() == 1) return found.front().station;
  if (exact > 1) {
    // A name a listed station shares with stations no list holds (a current station, another
    // network's record of the gauge) is the listed station's.
    const Station* listed = nullptr;
    int count = 0;
    for (std::size_t i = 0; i < exact; ++i) {
      if (isListName(found[i].station->list)) {
        listed = found[i].station;
        ++count;
      }
    }
    if (count == 1) return listed;
  }
  if (exact == 0) {
    // The best rank found decides when it holds one station.
    const std::size_t best = static_cast<std::size_t>(std::count_if(
        found.begin(), found.end(), [&](const Match& m) { return m.rank == found.front().rank; }));
    if (best == 1) return found.front().station;
  }
  for (const Match& m : found) ambiguous.push_back(m.station);
  throw Failure(std::to_string(ambiguous.size()) + " stations match \"" + text + "\"; name one of them exactly or by --id");
}

void Catalogue::findIds(const std::vector<std::string>& sourceIds) {
  std::set<std::string_view> wanted;
  for (const std::string& id : sourceIds) {
    if (!id.empty() && ids_.count(id) == 0) wanted.insert(id);
  }
  if (wanted.empty()) return;
  forEachRow([&](std::size_t begin, std::string_view line) {
    const std::optional<std::string_view> id = rawField(line, columns_.id);
    const std::string_view value = id ? *id : std::string_view(row(begin)->sourceId);
    const auto it = wanted.find(value);
    if (it != wanted.end()) ids_.emplace(std::string(*it), begin);
  });
}

const Station* Catalogue::byId(const std::string& sourceId) {
  const auto known = ids_.find(sourceId);
  if (known != ids_.end()) return row(known->second);
  // The rows that hold the id's text anywhere, each looked at until its id field is the id.
  for (std::size_t at = firstRow_; !sourceId.empty() && at < text_.size();) {
    const void* hit = ::memmem(text_.data() + at, text_.size() - at, sourceId.data(), sourceId.size());
    if (hit == nullptr) break;
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
    const std::size_t newline = text_.rfind('\n', offset);
    const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
    std::size_t lineEnd = text_.find('\n', offset);
    if (lineEnd == std::string_view::npos) lineEnd = text_.size();
    std::string_view line = text_.substr(lineStart, lineEnd - lineStart);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineStart >= firstRow_) {
      const std::optional<std::string_view> id = rawField(line, columns_.id);
      if (id ? *id == sourceId : row(lineStart)->sourceId == sourceId) {
        ids_.emplace(sourceId, lineStart);
        return row(lineStart);
      }
    }
    at = lineEnd;
  }
  throw Failure("no station has the id \"" + sourceId + "\"");
}

const Station* Catalogue::reference(const Station& station) {
  if (station.type == StationType::reference) return nullptr;
  if (!station.referenceSourceId.empty()) {
    try {
      return byId(station.referenceSourceId);
    } catch (const Failure&) {
      return nullptr;
    }
  }
  // A table without reference ids: the reference listed with the same constants file.
  const Station* found = nullptr;
  forEachRow([&](std::size_t begin, std::string_view line) {
    if (found != nullptr) return;
    const std::optional<std::string_view> file = rawField(line, columns_.reference);
    if (file && *file != station.referenceFile) return;
    const Station* s = row(begin);
    if (s->type == StationType::reference && s->referenceFile == station.referenceFile) found = s;
  });
  return found;
}

std::vector<std::pair<const Station*, double>> Catalogue::nearest(double latitude, double longitude, int count) {
  std::vector<std::pair<std::size_t, double>> all;
  const CatalogueColumns& c = columns_;
  forEachRow([&](std::size_t begin, std::string_view line) {
    double lat = 0.0, lon = 0.0;
    bool known = false;
    if (c.latitude != kNone && c.longitude != kNone) {
      const std::optional<std::string_view> a = rawField(line, c.latitude), b = rawField(line, c.longitude);
      known = a && b && !a->empty() && !b->empty() &&
              std::from_chars(a->data(), a->data() + a->size(), lat).ec == std::errc() &&
              std::from_chars(b->data(), b->data() + b->size(), lon).ec == std::errc() && std::abs(lat) <= 90.0 &&
              std::abs(lon) <= 180.0;
    }
    if (!known) {
      // Parsed: a position the row does not give comes from the list; a wrong one is refused.
      const Station* s = row(begin);
      if (!s->latitude || !s->longitude) return;
      lat = *s->latitude;
      lon = *s->longitude;
    }
    all.emplace_back(begin, distanceKm(latitude, longitude, lat, lon));
  });
  const std::size_t keep = std::min(all.size(), static_cast<std::size_t>(std::max(count, 0)));
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end(),
                    [](const auto& p, const auto& q) { return p.second < q.second; });
  std::vector<std::pair<const Station*, double>> out;
  for (std::size_t i = 0; i < keep; ++i) out.emplace_back(row(all[i].first), all[i].second);
  return out;
}

StationDetails Catalogue::details(const Station& station) const {
  if (!isListName(station.list)) throw Failure("STATIONS.CSV names no list file for " + station.name);
  if (station.position < 1 || station.position > kMaxStations) {
    throw Failure("STATIONS.CSV: no position " + std::to_string(station.position) + " in a list");
  }
  // Only the station's entry is read: the 17 items of each station before it are skipped.
  const fs::path listPath = dir_ / "SUBSTA" / station.list;
  const std::string content = readFile(listPath);
  const std::size_t from = skipItems(content, 0, kItemsPerStation * (station.position - 1));
  const std::size_t to = skipItems(content, from, kItemsPerStation);
  ListReading reading = parseSubstationList(std::string_view(content).substr(from, to - from));
  if (reading.stationCount < 1 || cp437ToUtf8(reading.table[1].name) != station.name) {
    // Not where the items put it: the whole list tells why.
    reading = parseSubstationList(content);
    if (reading.problem != ListProblem::none) throw Failure(listPath.string() + ": " + describeListProblem(reading));
    if (station.position > reading.stationCount) {
      throw Failure(listPath.string() + " has no station " + std::to_string(station.position));
    }
    reading.table[1] = reading.table[static_cast<std::size_t>(station.position)];
    if (cp437ToUtf8(reading.table[1].name) != station.name) {
      throw Failure(listPath.string() + " and STATIONS.CSV disagree on station " + std::to_string(station.position));
    }
  }
  const SubstationEntry& entry = reading.table[1];
  // The interactive program predicts from the constants file the list entry names.
  if (entry.referenceName != station.referenceFile) {
    throw Failure("STATIONS.CSV gives " + station.name + " the constants file " + station.referenceFile + ", its entry " +
                  station.list + " #" + std::to_string(station.position) + " gives " + cp437ToUtf8(entry.referenceName));
  }
  StationDetails details;
  details.latitude = pairDegrees(entry.latitudeDegrees, entry.latitudeMinutes);
  details.longitude = pairDegrees(entry.longitudeDegrees, entry.longitudeMinutes);
  details.timeZoneHundredths = entry.timeZone;
  details.corrections = formCorrections(entry);

  if (entry.noteNumber > 0) {
    const fs::path notesPath = dir_ / ("NOTES." + station.list.substr(7, 1));
    try {
      ItemReader notes(readFile(notesPath));
      for (int k = 1; k <= entry.noteNumber && !notes.atEnd(); ++k) {
        std::string text = notes.readText();
        if (k == entry.noteNumber) details.note = cp437ToUtf8(text);
      }
    } catch (const Failure&) {
      throw;
    } catch (const std::exception&) {
      throw Failure("cannot read " + notesPath.string() + ": its notes end inside note " +
                    std::to_string(entry.noteNumber));
    }
  }
  details.datum = station.datum.empty() ? datumOfNote(details.note) : station.datum;
  return details;
}

void Catalogue::fillFromList(Station& s) {
  if (!isListName(s.list)) return;
  auto it = listPositions_.find(s.list);
  if (it == listPositions_.end()) {
    const fs::path path = dir_ / "SUBSTA" / s.list;
    const ListReading reading = parseSubstationList(readFile(path));
    if (reading.problem != ListProblem::none) throw Failure(path.string() + ": " + describeListProblem(reading));
    std::vector<std::pair<double, double>> positions(1);
    for (int p = 1; p <= reading.stationCount; ++p) {
      const SubstationEntry& entry = reading.table[static_cast<std::size_t>(p)];
      positions.emplace_back(pairDegrees(entry.latitudeDegrees, entry.latitudeMinutes),
                             pairDegrees(entry.longitudeDegrees, entry.longitudeMinutes));
    }
    it = listPositions_.emplace(s.list, std::move(positions)).first;
  }
  if (s.position < 1 || static_cast<std::size_t>(s.position) >= it->second.size()) return;
  s.latitude = it->second[static_cast<std::size_t>(s.position)].first;
  s.longitude = it->second[static_cast<std::size_t>(s.position)].second;
}

fs::path Catalogue::constantsPath(const Station& station) const {
  if (!isFileStem(station.referenceFile)) throw Failure("STATIONS.CSV names no constants file for " + station.name);
  return dir_ / "REFSTA" / (station.referenceFile + ".xhc");
}

std::string Catalogue::constantsText(const Station& station) const { return readFile(constantsPath(station)); }

std::vector<fs::path> catalogueSearchPath() {
  std::vector<fs::path> tried;
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value == nullptr ? "" : value);
  };
  if (const std::string named = variable("ZORVAL_DATA"); !named.empty()) tried.emplace_back(named);
  // The XDG base directories; a relative entry is not used (the freedesktop.org base directory rules ignore it).
  std::string home = variable("XDG_DATA_HOME");
  if (home.empty() && !variable("HOME").empty()) home = variable("HOME") + "/.local/share";
  if (!home.empty() && home.front() == '/') tried.push_back(fs::path(home) / "zorval" / "data");
  std::string dirs = variable("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') tried.push_back(fs::path(dir) / "zorval" / "data");
    start = end + 1;
  }
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    // Installed: prefix/bin/zorval-tides and prefix/share/zorval/data. In a build folder: the
    // link to the source's data/ that the build makes beside the program.
    tried.push_back(self.parent_path().parent_path() / "share" / "zorval" / "data");
    tried.push_back(self.parent_path() / "data");
  }
  tried.emplace_back("data");
  return tried;
}

fs::path findCatalogue(const std::string& given) {
  if (!given.empty()) return given;
  const std::vector<fs::path> tried = catalogueSearchPath();
  std::error_code error;
  for (const fs::path& dir : tried) {
    if (fs::is_regular_file(dir / "STATIONS.CSV", error)) return dir;
  }
  std::string where;
  for (const fs::path& dir : tried) where += (where.empty() ? "" : ", ") + dir.string();
  throw Failure("no catalogue found (looked in " + where + "); name its folder with --data DIR or $ZORVAL_DATA");
}

fs::path Catalogue::stationFilePath(const Station& station) const {
  const std::string& f = station.file;
  if (f.empty()) throw Failure("the catalogue gives no model file for " + station.name + " (" + station.sourceId + ")");
  const bool plain = f.find("..") == std::string::npos && f.front() != '/' &&
                     std::all_of(f.begin(), f.end(), [](char c) {
                       return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '/';
                     });
  if (!plain) throw Failure("STATIONS.CSV: the model file of " + station.name + " is not a plain name: " + f);
  return dir_ / f;
}

double distanceKm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRadians = 3.14159265358979323846 / 180.0;
  constexpr double kEarthKm = 6371.0088;  // mean radius
  const double dLat = (lat2 - lat1) * kRadians, dLon = (lon2 - lon1) * kRadians;
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2.0 * kEarthKm * std::asin(std::min(1.0, std::sqrt(a)));
}

}  // namespace zorval::tides
