// zorval-predict: one prediction from a harmonic constants file, without a screen.
//
//   zorval-predict --constants FILE --start M,D,YYYY --days N [--unit ft|mtr] [--name TEXT]
//                  [--high-time MIN] [--low-time MIN] [--high-ratio R] [--low-ratio R]
//                  [--high-offset F] [--low-offset F]
//
// The corrections are those of a subordinate station: time differences in minutes, height
// ratios in hundredths, height offsets in tenths of a foot, 1111 for "not available". The
// prediction goes to standard output in the prediction-file form, whole or not at all. Bad
// arguments or an unreadable constants file: one line on standard error and status 2.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/errors.h"
#include "datafile/hostfile.h"
#include "engine/prediction.h"
#include "files/prediction_file.h"

namespace {

using namespace zorval;

constexpr int kUsageError = 2;
constexpr int kOutputError = 1;

constexpr std::string_view kUsage =
    "usage: zorval-predict --constants FILE --start M,D,YYYY --days N [--unit ft|mtr] [--name TEXT]"
    " [--high-time MIN] [--low-time MIN] [--high-ratio R] [--low-ratio R] [--high-offset F] [--low-offset F]";

// A bad argument or input: its message is the one line on standard error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Arguments {
  std::string constantsFile;
  PredictionHeader header;  // start date, days, name and unit label; the epoch comes with the prediction
  HeightUnit unit = HeightUnit::feet;
  StationCorrections corrections;
};

// A whole number of 16 bits, the whole text.
std::int16_t wholeNumber(std::string_view text, std::string_view what) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    throw UsageError(std::string(what) + " must be a whole number from -32768 to 32767, not \"" + std::string(text) + "\"");
  }
  return static_cast<std::int16_t>(value);
}

void parseStart(std::string_view text, Arguments& args) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (std::size_t comma; (comma = text.find(',', from)) != std::string_view::npos; from = comma + 1) {
    parts.push_back(text.substr(from, comma - from));
  }
  parts.push_back(text.substr(from));
  const std::string bad = "--start must be M,D,YYYY (month 1-12, day 1-31, four-digit year), not \"" + std::string(text) + "\"";
  if (parts.size() != 3 || parts[2].size() != 4) throw UsageError(bad);
  for (std::string_view part : parts) {
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) throw UsageError(bad);
  }
  PredictionHeader& header = args.header;
  header.startMonth = wholeNumber(parts[0], "the month");
  header.startDay = wholeNumber(parts[1], "the day");
  header.startYear = wholeNumber(parts[2], "the year");
  if (header.startMonth < 1 || header.startMonth > 12 || header.startDay < 1 || header.startDay > 31 ||
      header.startYear < 1) {
    throw UsageError(bad);
  }
}

Arguments parseArguments(int argc, char** argv) {
  const std::vector<std::string> known = {"--constants", "--start", "--days", "--unit", "--name",
                                          "--high-time", "--low-time", "--high-ratio", "--low-ratio",
                                          "--high-offset", "--low-offset"};
  std::map<std::string, std::string> given;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    bool isKnown = false;
    for (const std::string& k : known) isKnown = isKnown || k == option;
    if (!isKnown) throw UsageError("unknown argument \"" + option + "\"");
    if (given.count(option) != 0) throw UsageError(option + " is given twice");
    if (i + 1 >= argc) throw UsageError(option + " needs a value");
    given[option] = argv[++i];
  }
  for (const char* required : {"--constants", "--start", "--days"}) {
    if (given.count(required) == 0) throw UsageError(std::string(required) + " is missing");
  }

  Arguments args;
  args.constantsFile = given["--constants"];
  if (args.constantsFile.empty()) throw UsageError("--constants needs a file name");
  parseStart(given["--start"], args);
  args.header.dayCount = wholeNumber(given["--days"], "--days");
  if (args.header.dayCount < 1 || args.header.dayCount > 31) {
    throw UsageError("--days must be from 1 to 31, not " + given["--days"]);
  }
  if (given.count("--unit") != 0) {
    const std::string& unit = given["--unit"];
    if (unit != "ft" && unit != "mtr") throw UsageError("--unit must be ft or mtr, not \"" + unit + "\"");
    args.unit = unitOfLabel(unit);
  }
  args.header.unitText = unitLabel(args.unit);
  args.header.stationName = given.count("--name") != 0 ? given["--name"] : "STATION";
  if (given.count("--name") != 0) {
    for (char c : args.header.stationName) {
      if (c == '"' || static_cast<unsigned char>(c) < 32 || c == 127) {
        throw UsageError("--name cannot hold a double quote or a control character");
      }
    }
  }
  auto correction = [&](const char* option, std::int16_t& field) {
    if (given.count(option) != 0) field = wholeNumber(given[option], option);
  };
  correction("--high-time", args.corrections.highWaterTimeDifference);
  correction("--low-time", args.corrections.lowWaterTimeDifference);
  correction("--high-ratio", args.corrections.highWaterRatio);
  correction("--low-ratio", args.corrections.lowWaterRatio);
  correction("--high-offset", args.corrections.highWaterOffset);
  correction("--low-offset", args.corrections.lowWaterOffset);
  return args;
}

HarmonicConstants readConstants(const std::string& file) {
  std::string text;
  try {
    // Without blocking, a regular file of a data file's size only: a FIFO or /dev/zero is refused.
    text = readRegularFile(file);
  } catch (const NumberedError& error) {
    throw UsageError("cannot read " + file + ": " + error.detail());
  }
  std::optional<HarmonicConstants> constants = parseHarmonicConstants(std::move(text));
  if (!constants) throw UsageError(file + ": the two header items (mean level and second value) cannot be read");
  return *constants;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  try {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
      std::printf("%s\n", std::string(kUsage).c_str());
      return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
      std::printf("zorval-predict %s\n", ZORVAL_VERSION);
      return 0;
    }
    const Arguments args = parseArguments(argc, argv);
    const HarmonicConstants constants = readConstants(args.constantsFile);

    EngineTables tables = makeEngineTables();
    NoProgress quiet;
    const PredictionHeader& header = args.header;
    const PredictionSpan span{header.startMonth, header.startDay, header.startYear, header.dayCount, args.unit};
    const Prediction prediction =
        predict(tables, span, monthLengthsForStartYear(header.startYear), constants, args.corrections, quiet);

    StoredPrediction stored{header, prediction.events};
    stored.baseJulianDay = prediction.baseJulianDay;
    output = predictionFileText(stored);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "zorval-predict: %s\n", error.what());
    return kUsageError;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zorval-predict: %s\n", error.what());
    return kOutputError;
  }

  // The whole text at once; a failed write is reported, not passed off as a prediction.
  if (std::fwrite(output.data(), 1, output.size(), stdout) != output.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "zorval-predict: cannot write the prediction: %s\n", std::strerror(errno));
    return kOutputError;
  }
  return 0;
}
