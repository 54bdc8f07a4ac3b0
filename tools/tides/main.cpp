// zorval-tides: tide predictions for scripts, calendars and long ranges, from the station
// catalogue of the interactive program and with its engine.
//
//   zorval-tides [--data DIR] [--format F] [--output FILE] COMMAND ...
//   zorval-tides search TEXT | --near LAT,LON [--count N]
//   zorval-tides predict (--station TEXT | --id SOURCE_ID) [--from DATE] [--days N | --to DATE] ...
//
// Errors: one line on standard error, status 2, nothing on standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/tides/catalogue.h"
#include "tools/tides/output.h"
#include "tools/tides/range.h"
#include "tools/tides/text.h"

#ifndef ZORVAL_VERSION
#define ZORVAL_VERSION "0"
#endif

namespace {

using namespace zorval::tides;

constexpr int kFailure = 2;
constexpr int kFirstYear = 1000, kLastYear = 3999;
constexpr std::size_t kListedMatches = 20;

// A failure whose message is already on standard error.
struct Reported {};

// YYYY-MM-DD, a real date of the years the engine is made for, as days from 1970-01-01.
std::int64_t parseDate(const std::string& text, const char* option) {
  const std::string bad = std::string(option) + " must be a date YYYY-MM-DD, not \"" + text + "\"";
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw Failure(bad);
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') throw Failure(bad);
  }
  const int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
  if (month < 1 || month > 12 || day < 1) throw Failure(bad);
  int y = 0, m = 0, d = 0;
  const std::int64_t days = daysFromCivil(year, month, day);
  civilFromDays(days, y, m, d);
  if (y != year || m != month || d != day) throw Failure(text + " is not a date (" + option + ")");
  if (year < kFirstYear || year > kLastYear) {
    throw Failure(std::string(option) + ": years " + std::to_string(kFirstYear) + " to " + std::to_string(kLastYear) +
                  " only, not " + std::to_string(year));
  }
  return days;
}

std::int64_t today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// A whole number of decimal digits only (no sign, no "0x", no blanks), from low to high.
int parseWhole(const std::string& text, const char* option, int low, int high) {
  const std::string bad = std::string(option) + " must be from " + std::to_string(low) + " to " + std::to_string(high) +
                          ", not \"" + text + "\"";
  if (text.empty() || text.size() > 9) throw Failure(bad);
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw Failure(bad);
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) throw Failure(bad);
  return value;
}

double parseNumber(const std::string& text, const char* what) {
  std::size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(value)) {
    throw Failure(std::string(what) + " must be a number, not \"" + text + "\"");
  }
  return value;
}

void writeAll(int fd, const std::string& content, int& error) {
  std::size_t done = 0;
  while (error == 0 && done < content.size()) {
    const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      error = errno;
    } else {
      done += static_cast<std::size_t>(wrote);
    }
  }
}

// The whole output to standard output, or to a file. A regular file (or a new one) is written
// through a temporary file beside it and a rename, so it holds the whole output or stays as
// it was; the rename replaces the file a symbolic link points to, not the link. A device or a
// FIFO is written to as it is, never replaced.
void writeOutput(const std::string& content, const std::string& file) {
  namespace fs = std::filesystem;
  if (file.empty() || file == "-") {
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() || std::fflush(stdout) != 0) {
      throw Failure(std::string("cannot write the output: ") + std::strerror(errno));
    }
    return;
  }
  std::error_code ec;
  fs::path target = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec) throw Failure("cannot write " + file + ": " + ec.message());
  const fs::file_status status = fs::status(target, ec);
  int error = 0;
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    if (fs::is_directory(status)) throw Failure("cannot write " + file + ": it is a directory");
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw Failure("cannot write " + file + ": " + std::strerror(errno));
    writeAll(fd, content, error);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw Failure("cannot write " + file + ": " + std::strerror(error));
    return;
  }
  std::string temporary = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw Failure("cannot write " + file + ": " + std::strerror(errno));
  writeAll(fd, content, error);
  if (error == 0) {
    // An existing file keeps its permissions; a new one gets those any new file of this user gets.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &existing) == 0) {
      mode = existing.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) error = errno;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    throw Failure("cannot write " + file + ": " + std::strerror(error));
  }
}

Format parseFormat(const std::string& text) {
  if (text == "text") return Format::text;
  if (text == "csv") return Format::csv;
  if (text == "json") return Format::json;
  if (text == "ics") return Format::ics;
  throw Failure("--format must be text, csv, json or ics, not \"" + text + "\"");
}

struct Options {
  std::string data, output, format = "text";
  // search
  std::vector<std::string> text;
  std::string near, count = "10";
  // predict
  std::string station, id, from, to, time = "station", only, units = "ft", below, above, days;
  bool moon = false;
};

std::string runSearch(const Options& o, CLI::App& search) {
  const Format format = parseFormat(o.format);
  if (format == Format::ics) throw Failure("search writes text, csv or json");
  const bool near = search.count("--near") > 0;
  std::string text;
  for (const std::string& word : o.text) text += (text.empty() ? "" : " ") + word;
  if (near && o.near.find(',') == std::string::npos) {
    // "--near 44.39 -68.2" leaves the longitude as a TEXT.
    throw Failure("--near must be LAT,LON, one word with a comma, not \"" + o.near + (text.empty() ? "" : " " + text) +
                  "\"");
  }
  if (!near && text.empty()) throw Failure("search needs a TEXT or --near LAT,LON");
  if (near && !text.empty()) throw Failure("search takes a TEXT or --near LAT,LON, not both");
  Catalogue catalogue(findCatalogue(o.data));
  std::vector<Listed> listed;
  if (!near) {
    const std::vector<const Station*> found = catalogue.search(text);
    if (found.empty()) throw Failure("no station matches \"" + text + "\"");
    // The best matches first: the exact name, then the names that begin with the text, then
    // the others, each group in catalogue order.
    const std::string folded = foldForMatching(text);
    std::vector<std::pair<int, const Station*>> ranked;
    for (const Station* s : found) {
      const std::string name = foldForMatching(s->name);
      ranked.emplace_back(name == folded ? 0 : name.compare(0, folded.size(), folded) == 0 ? 1 : 2, s);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [rank, s] : ranked) listed.push_back({s, catalogue.reference(*s), -1.0});
  } else {
    const std::size_t comma = o.near.find(',');
    if (comma == std::string::npos) throw Failure("--near must be LAT,LON, not \"" + o.near + "\"");
    const double lat = parseNumber(o.near.substr(0, comma), "the latitude of --near");
    const double lon = parseNumber(o.near.substr(comma + 1), "the longitude of --near");
    if (lat < -90 || lat > 90 || lon < -180 || lon > 180) {
      throw Failure("--near: latitude -90 to 90 and longitude -180 to 180, not " + o.near);
    }
    const int count = parseWhole(o.count, "--count", 1, 100000);
    for (const auto& [station, km] : catalogue.nearest(lat, lon, count)) {
      listed.push_back({station, catalogue.reference(*station), km});
    }
  }
  return stationList(listed, format);
}

std::string runPredict(const Options& o, CLI::App& predict) {
  const Format format = parseFormat(o.format);
  TimeMode time = TimeMode::station;
  if (o.time == "utc") {
    time = TimeMode::utc;
  } else if (o.time == "local") {
    time = TimeMode::local;
  } else if (o.time != "station") {
    throw Failure("--time must be station, utc or local, not \"" + o.time + "\"");
  }
  if (o.units != "ft" && o.units != "m") throw Failure("--units must be ft or m, not \"" + o.units + "\"");
  if (!o.only.empty() && o.only != "high" && o.only != "low") {
    throw Failure("--only must be high or low, not \"" + o.only + "\"");
  }
  const bool haveBelow = predict.count("--below") > 0, haveAbove = predict.count("--above") > 0;
  const double below = haveBelow ? parseNumber(o.below, "--below") : 0.0;
  const double above = haveAbove ? parseNumber(o.above, "--above") : 0.0;

  const std::int64_t first = o.from.empty() ? today() : parseDate(o.from, "--from");
  int dayCount = 7;
  if (predict.count("--to") > 0) {
    const std::int64_t last = parseDate(o.to, "--to");
    if (last < first) throw Failure("--to " + o.to + " is before the first day");
    if (last - first + 1 > kMaxRangeDays) {
      throw Failure("the range holds " + std::to_string(last - first + 1) + " days; at most " +
                    std::to_string(kMaxRangeDays));
    }
    dayCount = static_cast<int>(last - first + 1);
  } else if (predict.count("--days") > 0) {
    dayCount = parseWhole(o.days, "--days", 1, kMaxRangeDays);
  }
  int lastYear = 0, m = 0, d = 0;
  civilFromDays(first + dayCount - 1, lastYear, m, d);
  if (lastYear > kLastYear) throw Failure("the range ends after the year " + std::to_string(kLastYear));

  Catalogue catalogue(findCatalogue(o.data));
  const Station* station = nullptr;
  if (predict.count("--id") > 0) {
    station = catalogue.byId(o.id);
  } else {
    std::vector<const Station*> ambiguous;
    try {
      station = catalogue.resolve(o.station, ambiguous);
    } catch (const Failure& failure) {
      if (ambiguous.empty()) throw;
      // The message, then the stations it means (the first kListedMatches of them).
      std::fprintf(stderr, "zorval-tides: %s\n", failure.what());
      for (std::size_t i = 0; i < ambiguous.size() && i < kListedMatches; ++i) {
        const Station* s = ambiguous[i];
        std::fprintf(stderr, "  %s #%d  %s  (%s)  id %s\n", s->list.c_str(), s->position, s->name.c_str(),
                     s->type.c_str(), s->sourceId.c_str());
      }
      if (ambiguous.size() > kListedMatches) {
        std::fprintf(stderr, "  ... and %zu more\n", ambiguous.size() - kListedMatches);
      }
      throw Reported{};
    }
  }

  PredictionOutput out;
  out.station = station;
  out.reference = catalogue.reference(*station);
  out.details = catalogue.details(*station);
  out.firstDay = first;
  out.dayCount = dayCount;
  out.metres = o.units == "m";
  out.time = time;
  std::string problem;
  const std::unique_ptr<Predictor> predictor =
      Predictor::fromConstantsText(catalogue.constantsText(*station), &problem);
  if (!predictor) {
    const std::filesystem::path file = catalogue.dir() / "REFSTA" / (station->referenceFile + ".xhc");
    throw Failure(file.string() + ": " + (problem.empty() ? std::string("its constants cannot be read") : problem));
  }

  RangeRequest request;
  request.firstDay = first;
  request.dayCount = dayCount;
  request.metres = out.metres;
  request.moon = o.moon;
  request.timeZoneHundredths = out.details.timeZoneHundredths;
  request.corrections = out.details.corrections;
  std::vector<Event> events = predictRange(*predictor, request);

  const auto keep = [&](const Event& e) {
    if (!isTide(e.type)) return true;
    if (o.only == "high" && e.type != EventType::high) return false;
    if (o.only == "low" && e.type != EventType::low) return false;
    if ((haveBelow || haveAbove) && e.heightMissing) return false;
    if (haveBelow && !(e.heightTenths / 10.0 < below)) return false;
    if (haveAbove && !(e.heightTenths / 10.0 > above)) return false;
    return true;
  };
  events.erase(std::remove_if(events.begin(), events.end(), [&](const Event& e) { return !keep(e); }), events.end());
  out.events = std::move(events);
  out.offsets = shownOffsets(out);
  out.stampUtcSeconds = static_cast<long long>(std::time(nullptr));
  if (!o.only.empty() || haveBelow || haveAbove) {
    out.filters = o.only.empty() ? "high and low waters" : o.only + " waters";
    if (haveBelow) out.filters += " below " + o.below + " " + o.units;
    if (haveAbove) out.filters += std::string(haveBelow ? " and" : "") + " above " + o.above + " " + o.units;
  }
  return predictionText(out, format);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Tide predictions for scripts, calendars and long ranges.", "zorval-tides"};
  app.set_version_flag("--version", std::string("zorval-tides ") + ZORVAL_VERSION);
  app.require_subcommand(1);
  Options o;

  CLI::App* search = app.add_subcommand("search", "List the stations whose name holds every word of TEXT, "
                                                  "or the nearest to a position.");
  search->add_option("TEXT", o.text, "Words of a station's name, in any order, any case, with or without accents");
  search->add_option("--near", o.near, "LAT,LON in decimal degrees, north and east positive");
  search->add_option("--count", o.count, "How many of the nearest stations (default 10)");

  CLI::App* predict = app.add_subcommand("predict", "Predict the high and low waters of a station over a range of days.");
  predict->add_option("--station", o.station, "The station: its exact name, or words matching it alone");
  predict->add_option("--id", o.id, "The station by its source id (see search)");
  predict->add_option("--from", o.from, "First day, YYYY-MM-DD (default today)");
  predict->add_option("--days", o.days, "Number of days, 1 to 3660 (default 7)");
  predict->add_option("--to", o.to, "Last day, YYYY-MM-DD, instead of --days");
  predict->add_flag("--moon", o.moon, "Add the four principal moon phases as events");
  predict->add_option("--time", o.time, "station (standard time, the default), utc, or local (with daylight saving time)");
  predict->add_option("--only", o.only, "high or low: only high or only low waters");
  predict->add_option("--below", o.below, "Only events below this height");
  predict->add_option("--above", o.above, "Only events above this height");
  predict->add_option("--units", o.units, "ft (default) or m");

  // The options both commands take, also accepted before the command ("--data DIR predict ...").
  for (CLI::App* command : {&app, search, predict}) {
    command->add_option("--format", o.format, "text (default), csv, json" +
                                                  std::string(command == search    ? ""
                                                              : command == predict ? " or ics"
                                                                                   : " or ics (predict only)"));
    command->add_option("--data", o.data, "The catalogue folder (default: the installed one, else ./data)");
    command->add_option("--output", o.output, "Write to FILE (whole or not at all); - is standard output");
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "zorval-tides: %s (see zorval-tides --help)\n", e.what());
    return kFailure;
  }

  try {
    const auto given = [&](const char* option) { return app.count(option) + search->count(option) + predict->count(option); };
    if (given("--output") > 0 && o.output.empty()) throw Failure("--output needs a FILE, or - for standard output");
    std::string content;
    if (search->parsed()) {
      content = runSearch(o, *search);
    } else {
      if (predict->count("--station") + predict->count("--id") != 1) {
        throw Failure("predict needs --station TEXT or --id SOURCE_ID (one of them)");
      }
      if (predict->count("--id") > 0 && o.id.empty()) throw Failure("--id needs a SOURCE_ID (see search)");
      if (predict->count("--station") > 0 && o.station.empty()) throw Failure("--station needs a name");
      if (predict->count("--days") > 0 && predict->count("--to") > 0) throw Failure("give --days or --to, not both");
      content = runPredict(o, *predict);
    }
    writeOutput(content, o.output);
  } catch (const Reported&) {
    return kFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorval-tides: %s\n", e.what());
    return kFailure;
  }
  return 0;
}
