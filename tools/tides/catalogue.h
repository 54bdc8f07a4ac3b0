// The station catalogue as zorval-tides reads it: STATIONS.CSV for names and identities,
// the station's list entry for its position, corrections and zone, its region's notes for
// source, licence and datum, and the reference station's constants file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/tides/engine_adapter.h"

namespace zorval::tides {

// A request that cannot be answered: its message is the one line on standard error.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One row of STATIONS.CSV. Names are UTF-8.
struct Station {
  std::string list;  // "SUBREG.23"
  int position = 0;  // in its list, from 1
  std::string name;
  std::string referenceFile;  // REFSTA/<referenceFile>.xhc
  std::string sourceId;
  std::string type;  // "reference" or "subordinate"
  std::string licence;
  std::string referenceSourceId;  // empty for a reference
  std::optional<double> latitude, longitude;  // degrees, north and east positive
  std::string zone;   // IANA name, empty when the catalogue does not give it
  std::string datum;  // empty when the catalogue does not give it
};

// What the station's list entry and notes add.
struct StationDetails {
  double latitude = 0.0, longitude = 0.0;
  int timeZoneHundredths = 0;  // hours west of UTC, in hundredths, of the station's times
  Corrections corrections;
  std::string note;  // the station's note: source, licence and datum
};

// STATIONS.CSV is mapped, and a row is parsed only when a request needs it. A name is looked
// up in STATIONS.IDX, the names folded and sorted with their rows' offsets, when that index is
// the one of this table (its size and checksum); otherwise the name field of each row is
// looked at. A position search looks at the position fields of each row.
class Catalogue {
 public:
  // The catalogue in dir: STATIONS.CSV is read and its header checked. Throws Failure.
  explicit Catalogue(std::filesystem::path dir);
  ~Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // Stations whose name holds every word of text, in catalogue order.
  std::vector<const Station*> search(const std::string& text);
  // The one station an exact name or a text names (a single exact name wins over the names
  // holding its words). Throws Failure for none; for several, every station the text could
  // mean is listed in `ambiguous`, the exact names first, and Failure is thrown with a summary.
  const Station* resolve(const std::string& text, std::vector<const Station*>& ambiguous);
  // The station of a source id. Throws Failure.
  const Station* byId(const std::string& sourceId);
  // The reference station of a subordinate (itself for a reference); null when not listed.
  const Station* reference(const Station& station);
  // The count stations nearest to a position, nearest first, with their distances in km.
  std::vector<std::pair<const Station*, double>> nearest(double latitude, double longitude, int count);

  // The list entry and note of a station. Throws Failure.
  StationDetails details(const Station& station) const;
  // The text of the reference's constants file. Throws Failure.
  std::string constantsText(const Station& station) const;

  // The datum named in a note: "MLLW" from "... Heights above mean lower low water (MLLW)".
  static std::string datumOfNote(const std::string& note);

 private:
  struct Columns;
  class NameMatcher;
  class NameIndex;
  NameIndex* nameIndex();  // null when STATIONS.IDX is missing or not this table's
  // Offsets of the rows whose folded name is folded (exact) or holds every word of it
  // (matching; looked for only when wantMatching), in catalogue order, from the name index.
  // False when the index is not usable, and then the rows are to be scanned.
  bool fromIndex(const std::string& folded, const std::vector<std::string_view>& words, bool wantMatching,
                 std::vector<std::size_t>& exact, std::vector<std::size_t>& matching);
  const Station* row(std::size_t offset);  // the row that begins at offset, parsed once
  template <class Visit>
  void forEachRow(Visit visit) const;  // visit(offset of the row, end of its line)
  void fillFromList(Station& station);
  // The rows of the references of stations, found in one pass over the rows, for a list
  // whose references are looked up next.
  void findReferences(const std::vector<const Station*>& stations);

  std::filesystem::path dir_;
  std::string_view text_;                      // STATIONS.CSV, mapped
  std::pair<void*, std::size_t> mapping_{nullptr, 0};
  std::unique_ptr<Columns> columns_;
  std::size_t firstRow_ = 0;
  std::map<std::size_t, std::unique_ptr<Station>> parsed_;
  std::map<std::string, std::vector<std::pair<double, double>>> listPositions_;  // by list, by position
  std::map<std::string_view, std::size_t> ids_;  // row offsets by source id, of the ids sought
  std::set<std::string, std::less<>> sought_;    // the ids findReferences looked for
  std::unique_ptr<NameIndex> nameIndex_;
  bool nameIndexTried_ = false;
};

// The CRC-32C (Castagnoli) of bytes, as STATIONS.IDX records it.
std::uint32_t crc32c(std::string_view bytes);

// Where the catalogue is: the given folder; else share/zorval/data beside the installed
// program (../share/zorval/data from its folder); else ./data.
std::filesystem::path findCatalogue(const std::string& given);

// Great-circle distance in kilometres.
double distanceKm(double lat1, double lon1, double lat2, double lon2);

// The whole content of a file. Throws Failure naming the file.
std::string readFile(const std::filesystem::path& path);

}  // namespace zorval::tides
