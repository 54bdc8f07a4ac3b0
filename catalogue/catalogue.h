// The station catalogue as zorval-tides reads it: STATIONS.CSV for names, places and
// identities, the station's list entry for its position, corrections and zone, its region's
// notes for source, licence and datum, and the reference station's constants file.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/corrections.h"
#include "catalogue/failure.h"
#include "catalogue/name_search.h"

namespace zorval::tides {

enum class StationType { reference, subordinate };

// "reference" or "subordinate", as STATIONS.CSV and every output write it.
const char* typeName(StationType type);

// One row of STATIONS.CSV. Texts are UTF-8.
struct Station {
  std::string list;  // "SUBREG.23"; empty for a station that is in no list
  int position = 0;  // in its list, from 1; 0 when in no list
  std::string name;
  std::string referenceFile;  // REFSTA/<referenceFile>.xhc
  std::string sourceId;
  StationType type = StationType::reference;
  std::string licence;
  std::string referenceSourceId;  // empty for a reference
  std::optional<double> latitude, longitude;  // degrees, north and east positive
  std::string zone;   // IANA name, empty when the catalogue does not give it
  std::string datum;  // empty when the catalogue does not give it
  std::string country;      // ISO 3166-1 alpha-2 code, may be empty
  std::string countryName;  // may be empty
  std::string region;       // a state or province code, or a name; may be empty
  std::vector<std::string> aliases;  // other names of the station
  std::string kind;  // "tide" or "current"; empty when the catalogue does not say
  std::string file;  // the model's station file, relative to the catalogue folder; may be empty
};

// "tide" or "current": a station's kind, tide where the catalogue does not say.
inline const std::string& kindOf(const Station& station) {
  static const std::string tide = "tide";
  return station.kind.empty() ? tide : station.kind;
}

// What the station's list entry and notes add.
struct StationDetails {
  double latitude = 0.0, longitude = 0.0;
  int timeZoneHundredths = 0;  // hours west of UTC, in hundredths, of the station's times
  StationCorrections corrections;  // as the interactive program hands them to the engine
  std::string note;   // the station's note: source, licence and datum
  std::string datum;  // the catalogue's, else the one the note names; may be empty
};

// A station a text matched, and how well.
struct Match {
  const Station* station = nullptr;
  MatchRank rank = MatchRank::exact;
};

// Where each column of STATIONS.CSV is; kNoColumn for an optional one it lacks.
inline constexpr std::size_t kNoColumn = std::string::npos;
struct CatalogueColumns {
  std::size_t list = 0, position = 0, name = 0, reference = 0, id = 0, type = 0;
  std::size_t licence = kNoColumn, latitude = kNoColumn, longitude = kNoColumn, zone = kNoColumn, datum = kNoColumn,
              referenceId = kNoColumn, country = kNoColumn, countryName = kNoColumn, region = kNoColumn, aliases = kNoColumn;
  std::size_t kind = kNoColumn, file = kNoColumn;
  std::size_t count = 0;
};

// One row of STATIONS.CSV as the name search looks at it.
struct SearchRow {
  std::size_t offset = 0;  // where the row begins in the table's text
  // A row without quotes: its name and aliases folded and run together, letters and digits
  // only. A row none of whose words they hold is left out before it is ranked.
  bool filterable = false;
  std::string compactName, compactAliases;
  std::vector<NameWords> names;   // its name, then its aliases
  std::vector<NameWords> places;  // its country code, country name, region and their other names
  std::string error;              // a row that cannot be read: what a search that ranks it throws
};

// STATIONS.CSV read into memory (a copy the process owns: a file rewritten meanwhile changes
// nothing here), its header checked, and the names of its rows prepared for search on the
// first search. Never changed after that: readers on several threads share one.
class StationTable {
 public:
  // Reads dir/STATIONS.CSV. Throws Failure.
  explicit StationTable(std::filesystem::path dir);

  const std::filesystem::path& dir() const { return dir_; }
  std::string_view text() const { return text_; }
  const CatalogueColumns& columns() const { return columns_; }
  std::size_t firstRow() const { return firstRow_; }
  // Every row made ready for the search now, once (whichever thread calls first), so that a
  // search ranks the rows that may hold its words and looks at nothing else: for a process
  // that searches many times (the server), at its start. Without it a search reads the rows
  // as it goes, and keeps nothing.
  void prepareSearch() const;
  // The rows made ready, in catalogue order; null until prepareSearch has made them.
  const std::vector<SearchRow>* searchRows() const {
    return searchReady_.load(std::memory_order_acquire) ? &searchRows_ : nullptr;
  }

 private:
  std::filesystem::path dir_;
  std::string text_;
  CatalogueColumns columns_;
  std::size_t firstRow_ = 0;
  mutable std::once_flag searchOnce_;
  mutable std::vector<SearchRow> searchRows_;  // looked at only once searchReady_ says it is whole
  mutable std::atomic<bool> searchReady_{false};
};

// A reader of the catalogue: the table, shared, and the rows it parsed, its own. A row is
// parsed into a Station only when a request needs it. One reader serves one thread.
class Catalogue {
 public:
  // The catalogue in dir: STATIONS.CSV is read and its header checked. Throws Failure.
  explicit Catalogue(std::filesystem::path dir);
  // A reader of a table already read.
  explicit Catalogue(std::shared_ptr<const StationTable> table);

  const std::filesystem::path& dir() const { return dir_; }
  const std::shared_ptr<const StationTable>& table() const { return table_; }

  // The stations a text names, best first: exact names, names that begin with it, names that
  // hold all its words, each in catalogue order; near misses only when none of those is found.
  std::vector<Match> search(const std::string& text);
  // The one station a text names: a single exact name, else the single station of the best
  // rank found. Throws Failure for none; for several, every station the text could mean is
  // listed in `ambiguous`, best first, and Failure is thrown with a summary.
  // With a kind ("tide" or "current"), stations of that kind only.
  const Station* resolve(const std::string& text, std::vector<const Station*>& ambiguous, const std::string& kind = {});
  // The station of a source id. Throws Failure.
  const Station* byId(const std::string& sourceId);
  // The rows of these ids found in one pass, for a list whose references are looked up next.
  void findIds(const std::vector<std::string>& sourceIds);
  // The reference station of a subordinate; null for a reference, and when not listed.
  const Station* reference(const Station& station);
  // The count stations nearest to a position, nearest first, with their distances in km.
  std::vector<std::pair<const Station*, double>> nearest(double latitude, double longitude, int count);

  // The list entry and note of a station. Throws Failure.
  StationDetails details(const Station& station) const;
  // The path of the reference's constants file, and its text. Throws Failure.
  std::filesystem::path constantsPath(const Station& station) const;
  std::string constantsText(const Station& station) const;
  // The model's station file of a station (the "file" column); throws Failure when the
  // catalogue gives none or the name is not a plain relative path.
  std::filesystem::path stationFilePath(const Station& station) const;

 private:
  template <class Visit>
  void forEachRow(Visit visit) const;  // visit(offset of the row, the row's line)
  const Station* row(std::size_t offset);  // the row that begins at offset, parsed once
  void fillFromList(Station& station);
  std::vector<Match> matches(const std::string& text);

  std::shared_ptr<const StationTable> table_;
  std::filesystem::path dir_;
  std::string_view text_;  // STATIONS.CSV
  const CatalogueColumns& columns_;
  std::size_t firstRow_ = 0;
  std::map<std::size_t, std::unique_ptr<Station>> parsed_;
  std::map<std::string, std::vector<std::pair<double, double>>> listPositions_;  // by list, by position
  std::map<std::string, std::size_t, std::less<>> ids_;  // row offsets of the ids looked up
};

// The folders a catalogue is looked for in, in order: $ZORVAL_DATA; $XDG_DATA_HOME/zorval/data
// (default ~/.local/share); zorval/data in each of $XDG_DATA_DIRS (default /usr/local/share and
// /usr/share; relative entries are left out); share/zorval/data beside the installed program
// (../share/zorval/data from its folder); data beside the program (the build folder's link to
// the source's data/); ./data.
std::vector<std::filesystem::path> catalogueSearchPath();

// Where the catalogue is: the given folder (--data) as it is; else the first folder of
// catalogueSearchPath() that holds STATIONS.CSV. Throws Failure listing them all when none does.
std::filesystem::path findCatalogue(const std::string& given);

// Great-circle distance in kilometres.
double distanceKm(double lat1, double lon1, double lat2, double lon2);

inline constexpr double kKmPerNauticalMile = 1.852;

// The whole content of a catalogue file, read without blocking, a regular file of a bounded
// size only. Throws Failure naming the file.
std::string readFile(const std::filesystem::path& path);
// The same of a file of at most limit bytes.
std::string readFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace zorval::tides
