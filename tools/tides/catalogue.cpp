#include "tools/tides/catalogue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

#include "console/items.h"
#include "stations/substation_list.h"
#include "tools/tides/text.h"

namespace zorval::tides {
namespace {

namespace fs = std::filesystem;

// The fields of one CSV record (RFC 4180: quoted fields, doubled quotes, CR LF or LF).
// Returns false at the end of the text.
bool nextRecord(std::string_view text, std::size_t& at, std::vector<std::string>& fields) {
  fields.clear();
  if (at >= text.size()) return false;
  std::string field;
  while (true) {
    field.clear();
    if (at < text.size() && text[at] == '"') {
      ++at;
      while (at < text.size()) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) throw Failure("STATIONS.CSV: a quoted field is not closed");
        field.append(text.substr(at, quote - at));
        at = quote + 1;
        if (at < text.size() && text[at] == '"') {
          field += '"';
          ++at;
        } else {
          break;
        }
      }
    } else {
      const std::size_t end = text.find_first_of(",\r\n", at);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      field.append(text.substr(at, stop - at));
      at = stop;
    }
    fields.push_back(field);
    if (at >= text.size()) return true;
    if (text[at] == ',') {
      ++at;
      continue;
    }
    if (text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return true;
  }
}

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

int wholeNumber(const std::string& text, const char* what, int row) {
  int value = 0;
  std::size_t used = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) {
    throw Failure("STATIONS.CSV line " + std::to_string(row) + ": " + what + " is not a number");
  }
  return value;
}

std::optional<double> optionalDegrees(const std::string& text, int row) {
  if (text.empty()) return std::nullopt;
  std::size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !std::isfinite(value)) {
    throw Failure("STATIONS.CSV line " + std::to_string(row) + ": a position is not a number");
  }
  return value;
}

ListReading readList(const fs::path& dir, const std::string& list) {
  const std::string content = readFile(dir / "SUBSTA" / list);
  ListReading reading = parseSubstationList(content);
  if (reading.problem != ListProblem::none) {
    throw Failure((dir / "SUBSTA" / list).string() + ": " + describeListProblem(reading));
  }
  return reading;
}

}  // namespace

std::string readFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure("cannot read " + path.string() + ": " + std::strerror(errno));
  std::string content;
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw Failure("cannot read " + path.string() + ": " + std::strerror(error));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

Catalogue::Catalogue(fs::path dir) : dir_(std::move(dir)) {
  const fs::path file = dir_ / "STATIONS.CSV";
  std::error_code error;
  if (fs::is_directory(file, error)) throw Failure("cannot read " + file.string() + ": it is a directory");
  const std::string text = readFile(file);
  std::size_t at = 0;
  std::vector<std::string> fields;
  if (!nextRecord(text, at, fields)) throw Failure(file.string() + " is empty");
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < fields.size(); ++i) column[fields[i]] = i;
  auto index = [&](const char* name, bool required) -> std::size_t {
    auto it = column.find(name);
    if (it == column.end()) {
      if (required) throw Failure(file.string() + " has no column " + name);
      return std::string::npos;
    }
    return it->second;
  };
  const std::size_t cList = index("list", true), cPosition = index("position", true), cName = index("name", true),
                    cReference = index("reference_file", true), cId = index("source_id", true),
                    cType = index("type", true), cLicence = index("licence", false),
                    cLatitude = index("latitude", false), cLongitude = index("longitude", false),
                    cZone = index("zone", false), cDatum = index("datum", false),
                    cReferenceId = index("reference_source_id", false);
  const std::size_t header = fields.size();
  int row = 1;
  stations_.reserve(text.size() / 100);
  while (nextRecord(text, at, fields)) {
    ++row;
    if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
    if (fields.size() != header) {
      throw Failure(file.string() + " line " + std::to_string(row) + ": " + std::to_string(fields.size()) +
                    " fields, the header has " + std::to_string(header));
    }
    auto field = [&](std::size_t c) -> std::string { return c == std::string::npos ? std::string() : fields[c]; };
    Station s;
    s.list = fields[cList];
    s.position = wholeNumber(fields[cPosition], "the position", row);
    s.name = cp437ToUtf8(fields[cName]);
    s.referenceFile = fields[cReference];
    s.sourceId = fields[cId];
    s.type = fields[cType];
    s.licence = field(cLicence);
    s.latitude = optionalDegrees(field(cLatitude), row);
    s.longitude = optionalDegrees(field(cLongitude), row);
    s.zone = field(cZone);
    s.datum = field(cDatum);
    s.referenceSourceId = field(cReferenceId);
    stations_.push_back(std::move(s));
  }
}

std::vector<const Station*> Catalogue::search(const std::string& text) const {
  const std::string query = foldForMatching(text);
  const std::vector<std::string_view> queryWords = words(query);
  std::vector<const Station*> found;
  if (queryWords.empty()) return found;
  for (const Station& s : stations_) {
    if (matchesWords(foldForMatching(s.name), queryWords)) found.push_back(&s);
  }
  return found;
}

const Station& Catalogue::resolve(const std::string& text, std::vector<const Station*>& ambiguous) const {
  ambiguous.clear();
  const std::string query = foldForMatching(text);
  if (query.empty()) throw Failure("--station needs a name");
  const std::vector<std::string_view> queryWords = words(query);
  std::vector<const Station*> exact, matching;
  for (const Station& s : stations_) {
    const std::string folded = foldForMatching(s.name);
    if (folded == query) exact.push_back(&s);
    if (matchesWords(folded, queryWords)) matching.push_back(&s);
  }
  const std::vector<const Station*>& found = exact.empty() ? matching : exact;
  if (found.size() == 1) return *found.front();
  if (found.empty()) throw Failure("no station matches \"" + text + "\" (try: zorval-tides search " + text + ")");
  ambiguous = found;
  throw Failure(std::to_string(found.size()) + " stations match \"" + text + "\"; name one of them exactly or by --id");
}

const Station& Catalogue::byId(const std::string& sourceId) const {
  for (const Station& s : stations_) {
    if (s.sourceId == sourceId) return s;
  }
  throw Failure("no station has the id \"" + sourceId + "\"");
}

const Station* Catalogue::reference(const Station& station) const {
  if (station.type == "reference") return &station;
  if (!station.referenceSourceId.empty()) {
    for (const Station& s : stations_) {
      if (s.sourceId == station.referenceSourceId) return &s;
    }
  }
  for (const Station& s : stations_) {
    if (s.type == "reference" && s.referenceFile == station.referenceFile) return &s;
  }
  return nullptr;
}

StationDetails Catalogue::details(const Station& station) const {
  if (!isListName(station.list)) throw Failure("STATIONS.CSV names no list file for " + station.name);
  const ListReading reading = readList(dir_, station.list);
  if (station.position < 1 || station.position > reading.stationCount) {
    throw Failure("SUBSTA/" + station.list + " has no station " + std::to_string(station.position));
  }
  const SubstationEntry& entry = reading.table[static_cast<std::size_t>(station.position)];
  if (cp437ToUtf8(entry.name) != station.name) {
    throw Failure("SUBSTA/" + station.list + " and STATIONS.CSV disagree on station " +
                  std::to_string(station.position));
  }
  StationDetails details;
  details.latitude = pairDegrees(entry.latitudeDegrees, entry.latitudeMinutes);
  details.longitude = pairDegrees(entry.longitudeDegrees, entry.longitudeMinutes);
  details.timeZoneHundredths = entry.timeZone;
  details.corrections.highWaterTime = timeDifferenceMinutes(entry.highWaterHours, entry.highWaterMinutes);
  details.corrections.lowWaterTime = timeDifferenceMinutes(entry.lowWaterHours, entry.lowWaterMinutes);
  details.corrections.highWaterRatio = entry.highWaterRatio;
  details.corrections.lowWaterRatio = entry.lowWaterRatio;
  details.corrections.highWaterOffset = entry.highWaterOffset;
  details.corrections.lowWaterOffset = entry.lowWaterOffset;

  if (entry.noteNumber > 0) {
    const std::string notesName = "NOTES." + station.list.substr(7, 1);
    try {
      ItemReader notes(readFile(dir_ / notesName));
      for (int k = 1; k <= entry.noteNumber && !notes.atEnd(); ++k) {
        std::string text = notes.readText();
        if (k == entry.noteNumber) details.note = cp437ToUtf8(text);
      }
    } catch (const Failure&) {
      throw;
    } catch (const std::exception&) {
      throw Failure("cannot read " + (dir_ / notesName).string());
    }
  }
  return details;
}

void Catalogue::fillFromLists() {
  std::map<std::string, ListReading> lists;
  for (Station& s : stations_) {
    if (s.latitude && s.longitude) continue;
    if (!isListName(s.list)) continue;
    auto it = lists.find(s.list);
    if (it == lists.end()) it = lists.emplace(s.list, readList(dir_, s.list)).first;
    if (s.position < 1 || s.position > it->second.stationCount) continue;
    const SubstationEntry& entry = it->second.table[static_cast<std::size_t>(s.position)];
    s.latitude = pairDegrees(entry.latitudeDegrees, entry.latitudeMinutes);
    s.longitude = pairDegrees(entry.longitudeDegrees, entry.longitudeMinutes);
  }
}

std::string Catalogue::constantsText(const Station& station) const {
  if (!isFileStem(station.referenceFile)) throw Failure("STATIONS.CSV names no constants file for " + station.name);
  return readFile(dir_ / "REFSTA" / (station.referenceFile + ".xhc"));
}

std::string Catalogue::datumOfNote(const std::string& note) {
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

fs::path findCatalogue(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = self.parent_path().parent_path() / "share" / "zorval" / "data";
    if (fs::exists(installed / "STATIONS.CSV", error)) return installed;
  }
  return "data";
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
