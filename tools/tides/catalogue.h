// The station catalogue as zorval-tides reads it: STATIONS.CSV for names and identities,
// the station's list entry for its position, corrections and zone, its region's notes for
// source, licence and datum, and the reference station's constants file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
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

class Catalogue {
 public:
  // The catalogue in dir: STATIONS.CSV is read at once. Throws Failure.
  explicit Catalogue(std::filesystem::path dir);

  const std::filesystem::path& dir() const { return dir_; }
  const std::vector<Station>& stations() const { return stations_; }

  // Stations whose name holds every word of text, in catalogue order.
  std::vector<const Station*> search(const std::string& text) const;
  // The one station an exact name or a text names. Throws Failure for none; several are
  // listed in `ambiguous` and Failure is thrown with a summary.
  const Station& resolve(const std::string& text, std::vector<const Station*>& ambiguous) const;
  // The station of a source id. Throws Failure.
  const Station& byId(const std::string& sourceId) const;
  // The reference station of a subordinate (itself for a reference); null when not listed.
  const Station* reference(const Station& station) const;

  // The list entry and note of a station. Throws Failure.
  StationDetails details(const Station& station) const;
  // Position and zone from the lists, for a catalogue whose STATIONS.CSV lacks them.
  void fillFromLists();
  // The text of the reference's constants file. Throws Failure.
  std::string constantsText(const Station& station) const;

  // The datum named in a note: "MLLW" from "... Heights above mean lower low water (MLLW)".
  static std::string datumOfNote(const std::string& note);

 private:
  std::filesystem::path dir_;
  std::vector<Station> stations_;
  std::vector<std::string> folded_;  // folded names, by row
};

// Where the catalogue is: the given folder; else share/zorval/data beside the installed
// program (../share/zorval/data from its folder); else ./data.
std::filesystem::path findCatalogue(const std::string& given);

// Great-circle distance in kilometres.
double distanceKm(double lat1, double lon1, double lat2, double lon2);

// The whole content of a file. Throws Failure naming the file.
std::string readFile(const std::filesystem::path& path);

}  // namespace zorval::tides
