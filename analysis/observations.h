// Observed heights from a gauge's file: a plain time,height CSV with ISO 8601 times, NOAA's CSV
// as its site delivers it, UHSLC's hourly CSV and UTide's two-column .asc. Rows with a missing
// value (blank, NaN, NA, -99999, -9999, -32767 and the like) or a quality flag are left out and
// counted; the rest are returned in time order, in metres, at UTC instants.
//
// A file is refused (ObservationError, "FILE:LINE: what") where it cannot be read as a whole:
// no observation in it, a time that is not a date ("2010-02-30"), two rows at one instant, a
// height that is not a number. Rows out of time order are sorted, and the note says so.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorval::analysis {

// Heights at instants, in time order, instants distinct.
struct Observations {
  std::vector<double> times;    // seconds since 1970-01-01 00:00 UTC
  std::vector<double> heights;  // metres above the file's own zero
};

enum class FileFormat { automatic, plain, noaa, uhslc, utide };

// How to read a file where it does not say.
struct ReadOptions {
  FileFormat format = FileFormat::automatic;
  std::string timeColumn;    // a plain CSV's time column: its header name or its number from 1
  std::string heightColumn;  // its height column, the same way
  std::string units;         // "m", "cm", "mm" or "ft"; empty: the format's own (UHSLC and
                             // UTide's .asc millimetres, the others metres)
  std::string zone;          // the zone of times that carry none: "UTC" (empty), "+10:00",
                             // or an IANA name such as "Pacific/Honolulu"
};

// What was read.
struct ObservationFile {
  Observations observations;
  std::string format;          // "plain CSV", "NOAA CSV", "UHSLC hourly CSV", "UTide .asc"
  std::string units;           // the units the file's heights were read in
  std::size_t rows = 0;        // data rows in the file
  std::size_t missing = 0;     // rows left out for a missing value
  std::size_t flagged = 0;     // rows left out for a quality flag
  std::vector<std::string> notes;  // what the reader assumed or did ("sorted 3 rows ...")
};

// A file that cannot be read; the text names the file and, where there is one, the line.
struct ObservationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The most a file may hold (512 MiB: a century of 6-minute rows is some 260 MB).
inline constexpr std::size_t kLargestObservationFile = std::size_t{512} << 20;

// Reads and checks a file.
// Given:    path     the file
//           options  format, columns, units and zone where the file does not say them
// Returned: the observations with their counts and notes.
// Throws:   ObservationError.
ObservationFile readObservations(const std::string& path, const ReadOptions& options);

// The same from the file's text (`name` in the messages).
ObservationFile parseObservations(const std::string& text, const std::string& name, const ReadOptions& options);

// Metres in one unit ("m", "cm", "mm", "ft"); throws ObservationError for another.
double metresPerUnit(const std::string& units);

// An ISO 8601 instant, "2010-01-01T00:00", with seconds and fraction, a space for the T, and
// "Z" or an offset "+10:00" optional; times without a zone are in `zone` (as ReadOptions).
// Returned: seconds since 1970-01-01 UTC. Throws ObservationError (the text says what is wrong).
double parseIsoTime(const std::string& text, const std::string& zone);

}  // namespace zorval::analysis
