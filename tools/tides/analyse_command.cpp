// zorval-tides analyse and residual: options in, the analysis library's records out, formatted.
#include "tools/tides/analyse_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>

#include <CLI/CLI.hpp>

#include "analysis/harmonic_analysis.h"
#include "analysis/observations.h"
#include "analysis/residual.h"
#include "analysis/station_output.h"
#include "catalogue/catalogue.h"
#include "catalogue/failure.h"
#include "forecast/formats/output_file.h"
#include "forecast/model_tides.h"
#include "graph/graph.h"
#include "model/query.h"

namespace zorval::tides {
namespace {

// Exit status for any exception out of either command; runAnalyseCommands returns it, and 0 comes
// only from a run that reached its end.
constexpr int kFailure = 2;

// The options of both commands.
struct AnalyseArguments {
  // One struct serves both commands, so this field is bound twice, once for each FILE argument;
  // only the command that was parsed reads it.
  std::string file;
  // For analyse, zone is the station's own zone and the fallback for the file's times, with
  // fileZone taking precedence for the times. The residual command offers no --file-zone, so there
  // fileZone stays empty and zone alone decides.
  std::string fileFormat = "auto", timeColumn, heightColumn, units, zone, fileZone;
  // analyse
  double rayleigh = 1.0;
  // Method and nodal are plain text until runAnalyse compares them with the words it knows, so
  // these defaults must stay among the accepted ones.
  std::string constituents, method = "ols", stationFile, name, id, nodal = "continuous";
  std::vector<std::string> infer;
  // Without --lat and --lon these zeros go into the station file as the position.
  double latitude = 0.0, longitude = 0.0;
  bool noTrend = false, white = false;
  // residual
  std::string stationId, harmonics, datum, csv, graph, data;
  bool alignMean = false;
};

// The parsed state of both commands. The pointers are null until addAnalyseCommands sets the two
// together, and they point to objects owned by the CLI::App, so that app must still exist when
// runAnalyseCommands uses them.
struct Commands {
  CLI::App* analyse = nullptr;
  CLI::App* residual = nullptr;
  AnalyseArguments args;
};

// CLI11 keeps references to the fields of args and fills them during parsing, after
// addAnalyseCommands has returned. The function's static keeps them at one address from
// registration to run; a local struct there would leave the options writing to dead memory.
Commands& commands() {
  static Commands c;
  return c;
}

// residualGraph cuts its tick labels out of this text by character position, so a change to its
// form also changes the graph's axis.
std::string isoUtc(double seconds) { return analysis::isoUtc(seconds, false); }

// Text of a number with a set count of decimals: fixed(29.53125, 2) gives "29.53". snprintf cuts
// at 63 characters, so a huge value is shortened instead of overrunning the buffer.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Options that mean the same in both commands. --zone is left to each command because analyse also
// writes it into the station file.
void addReaderOptions(CLI::App* command, AnalyseArguments& a) {
  command->add_option("FILE", a.file, "The observations: a time,height CSV (ISO 8601 times), NOAA's CSV, UHSLC's hourly CSV "
                                      "or UTide's two-column .asc")
      ->required();
  command->add_option("--file-format", a.fileFormat, "The file's form where it is not found from the file (default auto)")
      ->type_name("auto|csv|noaa|uhslc|asc");
  command->add_option("--time-column", a.timeColumn, "A CSV's time column: its header name or its number from 1")->type_name("COLUMN");
  command->add_option("--height-column", a.heightColumn, "A CSV's height column: its header name or its number from 1")
      ->type_name("COLUMN");
  command->add_option("--units", a.units, "The file's heights: m, cm, mm or ft (default: mm for UHSLC and .asc, else m)")
      ->type_name("UNITS");
}

// Turns the option texts into the reader's form. An unknown format throws before the file is
// opened, since the callers evaluate this as an argument of readObservations.
analysis::ReadOptions readOptions(const AnalyseArguments& a) {
  analysis::ReadOptions options;
  const std::string& f = a.fileFormat;
  if (f == "auto") {
    options.format = analysis::FileFormat::automatic;
  } else if (f == "csv") {
    options.format = analysis::FileFormat::plain;
  } else if (f == "noaa") {
    options.format = analysis::FileFormat::noaa;
  } else if (f == "uhslc") {
    options.format = analysis::FileFormat::uhslc;
  } else if (f == "asc") {
    options.format = analysis::FileFormat::utide;
  } else {
    throw Failure("--file-format must be auto, csv, noaa, uhslc or asc, not \"" + f + "\"");
  }
  options.timeColumn = a.timeColumn;
  options.heightColumn = a.heightColumn;
  options.units = a.units;
  // With --zone Australia/Sydney and --file-zone UTC, the file's bare times are read as UTC while
  // the station file still says Australia/Sydney.
  options.zone = a.fileZone.empty() ? a.zone : a.fileZone;
  return options;
}

// Empty items are dropped: "M2,,S2," gives M2 and S2. Empty text gives an empty list, which is how
// runAnalyse passes on that --constituents was not given. Spaces are kept as part of a name.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The record's description, the constants' table, the notes and the warnings.
std::string analysisTable(const analysis::Analysis& a, const analysis::ObservationFile& file, const std::string& name) {
  std::string out;
  // Times are in seconds, so a record of 2,592,000 s prints as 30.00 days.
  const double days = (a.end - a.start) / 86400.0;
  out += "Harmonic analysis of " + name + " (" + file.format + ", the file's heights in " + file.units + "; constants in m)\n";
  out += "  " + std::to_string(a.count) + " observations from " + isoUtc(a.start) + " to " + isoUtc(a.end) + " (" +
         fixed(days, 2) + " days, median step " + fixed(a.medianStepSeconds / 60.0, 1) + " min); " +
         std::to_string(file.missing) + " missing and " + std::to_string(file.flagged) + " flagged rows left out\n";
  out += "  Constituents: " + std::to_string(a.constituents.size()) + ", " + a.selection + "\n";
  out += "  Fit: " + a.method + "; mean " + fixed(a.mean, 4) + " m at " + isoUtc(a.referenceTime) + ", trend " +
         fixed(a.trendPerYear, 4) + " m a year\n";
  out += "  Residual RMS " + fixed(a.residualRms, 4) + " m of the observations' " + fixed(a.observedStd, 4) +
         " m; variance explained " + fixed(a.varianceExplained, 2) + " %\n";
  out += "  Intervals: " + a.intervals + "\n";
  // The explicit std::string makes + join text; a literal plus the conditional's plain pointer
  // would not compile.
  out += std::string("  Node factors: the model's, ") +
         (a.nodal == model::NodalConvention::year ? "NOAA's yearly (f, u of mid-year; V0 at 1 January)" : "continuous") +
         "; phases Greenwich (UTC)\n\n";
  // The headings are spaced by hand to end where the row format's fields end, at characters 25,
  // 40, 48, 61, 69 and 79. A changed width below needs the same change here.
  out += "  Name      Speed (deg/h)  Amplitude (m)   +-95%  Phase (deg)   +-95%       SNR\n";
  for (const analysis::FittedConstituent& c : a.constituents) {
    char row[200];
    // The string joined for an inferred constituent is a temporary, but it lives until the whole
    // snprintf call has ended, so its c_str() is valid while the row is written.
    std::snprintf(row, sizeof row, "  %-8s %14.7f %14.4f %7.4f %12.2f %7.2f %9.1f%s\n", c.name.c_str(), c.speedDegreesPerHour,
                  c.amplitude, c.amplitudeCi, c.phase, c.phaseCi, c.snr,
                  c.inferredFrom.empty() ? "" : ("  inferred from " + c.inferredFrom).c_str());
    out += row;
  }
  for (const std::string& note : file.notes) out += "note: " + note + "\n";
  return out;
}

// Reads the file, fits, prints the table and only then deals with the station file. A wrong
// --method or --nodal is therefore reported after the file was read, and a wrong position after
// the table was printed.
int runAnalyse(const AnalyseArguments& args, const CLI::App& command) {
  const analysis::ObservationFile file = analysis::readObservations(args.file, readOptions(args));
  analysis::AnalysisOptions options;
  options.rayleigh = args.rayleigh;
  options.constituents = splitList(args.constituents);
  for (const std::string& text : args.infer) options.infer.push_back(analysis::parseInference(text));
  // For "ols" nothing is assigned, so that choice rests on the default in AnalysisOptions; the
  // same holds for "continuous" below.
  if (args.method == "irls") {
    options.method = analysis::FitMethod::irls;
  } else if (args.method != "ols") {
    throw Failure("--method must be ols or irls, not \"" + args.method + "\"");
  }
  if (args.nodal == "year") {
    options.nodal = model::NodalConvention::year;
  } else if (args.nodal != "continuous") {
    throw Failure("--nodal must be continuous or year, not \"" + args.nodal + "\"");
  }
  options.trend = !args.noTrend;
  options.whiteNoise = args.white;
  const analysis::Analysis result = analysis::analyse(file.observations, options);
  std::fputs(analysisTable(result, file, args.file).c_str(), stdout);
  // Warnings go to standard error, so a redirected table holds only the results and the file's
  // notes.
  for (const std::string& warning : result.warnings) std::fprintf(stderr, "zorval-tides: warning: %s\n", warning.c_str());

  // Counting the option, not testing its text, tells an absent --station-file from one given as an
  // empty string, which is an error and not a silent skip.
  if (command.count("--station-file") > 0) {
    if (args.stationFile.empty()) throw Failure("--station-file needs a FILE");
    if (std::fabs(args.latitude) > 90.0 || std::fabs(args.longitude) > 180.0) {
      throw Failure("--lat must be from -90 to 90 and --lon from -180 to 180");
    }
    analysis::StationIdentity identity;
    // For data/harbour.csv the stem is "harbour", giving the name "harbour" and the id
    // "local/harbour" unless --name or --id say otherwise.
    identity.name = args.name.empty() ? std::filesystem::path(args.file).stem().string() : args.name;
    identity.id = args.id.empty() ? "local/" + std::filesystem::path(args.file).stem().string() : args.id;
    identity.latitude = args.latitude;
    identity.longitude = args.longitude;
    // Falls back to UTC and not to --file-zone, which describes the file's times and not the
    // place.
    identity.timezone = args.zone.empty() ? "UTC" : args.zone;
    // The datums rest on a 19-year prediction, so they are worked out only when a station file is
    // wanted.
    const analysis::Datums datums = analysis::datumsOf(result);
    writeOutput(analysis::stationJson(result, datums, identity, file, args.file), args.stationFile);
    std::printf("\nDatums above the observations' zero (m): LAT %.4f  MLLW %.4f  MSL %.4f  MHHW %.4f  HAT %.4f\n"
                "  from a 19-year prediction of the fitted constants, %s to %s\nStation file: %s\n",
                datums.lat, datums.mllw, datums.msl, datums.mhhw, datums.hat, isoUtc(datums.from).c_str(), isoUtc(datums.to).c_str(),
                args.stationFile.c_str());
  }
  return 0;
}

// A series of at most two points a pixel column: each column's lowest and highest, in time order.
std::vector<graph::Sample> thinned(const std::vector<double>& times, const std::vector<double>& heights, double start, double end,
                                   int columns) {
  // With the graph's 1400 columns, up to 2800 readings are copied as they are. A year of hourly
  // readings, 8760, is reduced instead; keeping both extremes of each column preserves the peaks
  // that taking every n-th reading could miss.
  std::vector<graph::Sample> out;
  if (times.size() <= static_cast<std::size_t>(2 * columns)) {
    for (std::size_t i = 0; i < times.size(); ++i) out.push_back({times[i], heights[i]});
    return out;
  }
  // The index runs on through all columns and never goes back, so the work is one pass. It needs
  // the times in ascending order.
  std::size_t i = 0;
  for (int c = 0; c < columns && i < times.size(); ++c) {
    // The column's upper edge: a span of 5,040,000 s over 1400 columns gives 3600 s each, so
    // column 0 ends at start + 3600.
    const double until = start + (end - start) * (c + 1) / columns;
    std::size_t lo = i, hi = i;
    // The last column takes whatever is left, so rounding in its upper edge cannot drop the final
    // readings.
    for (; i < times.size() && (times[i] <= until || c == columns - 1); ++i) {
      // Strict comparisons keep the first of equal heights, so a flat column has lo equal to hi
      // and yields a single point.
      if (heights[i] < heights[lo]) lo = i;
      if (heights[i] > heights[hi]) hi = i;
    }
    // Once a reading is taken, i lies beyond both lo and hi, so equality means the column took
    // none. Without this test the next column's first reading would be added here as well.
    if (i == lo && i == hi) continue;  // an empty column
    // The smaller index goes first because the highest may come before the lowest, and the line
    // must run forward in time.
    out.push_back({times[std::min(lo, hi)], heights[std::min(lo, hi)]});
    if (lo != hi) out.push_back({times[std::max(lo, hi)], heights[std::max(lo, hi)]});
  }
  return out;
}

// Builds the graph and returns the image's content, leaving the writing to runResidual. The
// observations must not be empty, as the first and last times set the axis, and r must hold one
// prediction and one residual for each time.
std::string residualGraph(const analysis::Observations& obs, const analysis::Residual& r, const std::string& stationName,
                          const std::string& datum, double offset, const std::string& observationsPath, const std::string& path) {
  graph::Graph g;
  g.widthPx = 1600;
  g.heightPx = 600;
  g.startUtcSeconds = obs.times.front();
  g.endUtcSeconds = obs.times.back();
  g.title = "Observed and predicted: " + stationName;
  // The offset is nonzero only after --align-mean; 0.125 with datum MSL reads "above MSL + 0.125 m
  // (the observed mean)".
  g.subtitle = "Heights in m above " + datum + (offset != 0.0 ? " + " + fixed(offset, 3) + " m (the observed mean)" : "") + "; times UTC; residual = observed - predicted (lag " + fixed(r.statistics.lagMinutes, 0) +
               " min)";
  g.unit = "m";
  g.footer = std::filesystem::path(observationsPath).filename().string() + ": " + std::to_string(obs.times.size()) + " observations, residual RMS " +
             fixed(r.statistics.rms, 3) + " m";
  const int columns = 1400;
  g.samples = thinned(obs.times, obs.heights, g.startUtcSeconds, g.endUtcSeconds, columns);
  g.samplesLabel = "observed";
  g.series.push_back({"predicted", thinned(obs.times, r.predicted, g.startUtcSeconds, g.endUtcSeconds, columns), 0.45, true});
  g.series.push_back({"residual", thinned(obs.times, r.residual, g.startUtcSeconds, g.endUtcSeconds, columns), 0.3, false});
  g.lines.push_back({0.0, datum, true});
  // Ticks: days, weeks or months by the span.
  const double span = g.endUtcSeconds - g.startUtcSeconds;
  const double day = 86400.0;
  // Ticks are daily up to 14 days, weekly up to 62 and monthly beyond that, which keeps the labels
  // few enough to read. Weeks count from the first midnight shown, not from a fixed weekday.
  if (span <= 62 * day) {
    const double step = span <= 14 * day ? day : 7 * day;
    // Multiples of 86400 are UTC midnights, so rounding up finds the first one in the span: a
    // start of 100000 s gives 172800. A start exactly at midnight keeps its own tick.
    for (double t = std::ceil(g.startUtcSeconds / day) * day; t <= g.endUtcSeconds; t += step) {
      // Takes month and day from the ISO date: "2024-03-05" gives "03-05".
      g.ticks.push_back({t, isoUtc(t).substr(5, 5), true});
    }
  } else {
    std::time_t t = static_cast<std::time_t>(g.startUtcSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Goes back to the first of the starting month, which usually lies before the graph's start
    // and is then skipped by the check in the loop.
    tm.tm_mday = 1;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // Beyond 800 days every third month is marked, counted from the starting month and not from
    // January.
    const int monthsStep = span > 800 * day ? 3 : 1;
    for (int k = 0; k < 2000; ++k) {
      // timegm reads the fields as UTC, where mktime would shift them by the local zone. It also
      // brings a month past December into range, so November plus three becomes February of the
      // next year.
      const double at = static_cast<double>(timegm(&tm));
      if (at > g.endUtcSeconds) break;
      if (at >= g.startUtcSeconds) g.ticks.push_back({at, isoUtc(at).substr(0, 7), true});
      tm.tm_mon += monthsStep;
    }
  }
  // The comparison is exact, so ".PNG" is refused like any other unknown extension.
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".png") {
    std::string image = graph::png(g);
    // An empty image is the sign of a failed drawing; throwing here keeps an empty file from being
    // written.
    if (image.empty()) throw Failure("the graph could not be drawn");
    return image;
  }
  if (extension != ".svg") throw Failure("--graph writes a .svg or .png file, not \"" + path + "\"");
  return graph::svg(g);
}

// Finds the station's constants, sets them to the wanted datum, predicts at the observations'
// times and reports the difference. The CSV and the graph are written first and the summary
// printed last, so it appears only if both succeeded.
int runResidual(const AnalyseArguments& args, const CLI::App& command, const std::string& dataDir) {
  const bool byId = command.count("--id") > 0, byFile = command.count("--harmonics") > 0;
  // Equal flags mean neither or both were given, so one test refuses the two cases.
  if (byId == byFile) throw Failure("residual needs --id SOURCE_ID or --harmonics FILE (one of them)");
  if (byId && args.stationId.empty()) throw Failure("--id needs a SOURCE_ID (see search)");
  if (byFile && args.harmonics.empty()) throw Failure("--harmonics needs a FILE");
  ModelStation station;
  if (byFile) {
    station = loadHarmonicsFile(args.harmonics);
  } else {
    // The catalogue ends with this block, while the station is used to the end of the function.
    Catalogue catalogue(findCatalogue(dataDir));
    station = loadModelStation(catalogue, *catalogue.byId(args.stationId));
  }
  if (station.tide.station.kind == "current") throw Failure(station.name + " is a current station; residual compares heights");
  if (station.tide.reference) throw Failure(station.name + " is a subordinate station; residual needs a reference station's constants");
  model::TideQueryError error;
  const std::optional<model::TideFrame> frame = model::tideFrame(station.tide, args.datum, model::Units::metres, error);
  if (!frame) throw Failure(error.message);
  // A copy, so that moving the mean level leaves the station's own constants unchanged.
  model::Harmonics harmonics = station.tide.station.harmonics;
  // Makes predicted heights count from the datum. If it lies 0.925 m below mean sea level, a tide
  // 0.5 m above that level is predicted as 1.425 m.
  harmonics.meanLevel = frame->datumBelowMsl;

  const analysis::ObservationFile file = analysis::readObservations(args.file, readOptions(args));
  const analysis::Observations& obs = file.observations;
  analysis::Residual r = analysis::residualOf(obs, harmonics);
  // The file's zero and the datum aligned by the residual's mean, where they are not the same.
  double offset = 0.0;
  if (args.alignMean) {
    // Residuals are observed minus predicted, so a mean of 0.12 m means the prediction is 0.12 m
    // too low and is raised by that much. Running residualOf again keeps the series and the
    // statistics in step, and leaves a mean of about zero.
    offset = r.statistics.mean;
    harmonics.meanLevel += offset;
    r = analysis::residualOf(obs, harmonics);
  }
  const analysis::ResidualStatistics& s = r.statistics;

  if (!args.csv.empty()) {
    std::string csv = "time,observed_m,predicted_m,residual_m\n";
    // About 48 characters a row is an estimate that saves regrowing the string; longer rows still
    // fit.
    csv.reserve(csv.size() + obs.times.size() * 48);
    char row[128];
    for (std::size_t i = 0; i < obs.times.size(); ++i) {
      std::snprintf(row, sizeof row, "%s,%.4f,%.4f,%.4f\n", analysis::isoUtc(obs.times[i]).c_str(), obs.heights[i], r.predicted[i],
                    r.residual[i]);
      csv += row;
    }
    writeOutput(csv, args.csv);
  }
  std::string text;
  text += "Residual of " + args.file + " (" + file.format + ", " + std::to_string(s.count) + " observations, " +
          std::to_string(file.missing) + " missing and " + std::to_string(file.flagged) + " flagged left out)\n";
  text += "  against " + station.name + (station.id.empty() ? "" : " (" + station.id + ")") + ", heights in m above " + frame->datum +
          "\n";
  if (args.alignMean) {
    text += "  the prediction raised by " + fixed(offset, 4) + " m, the observed mean above " + frame->datum + " (--align-mean)\n";
  }
  text += "  mean " + fixed(s.mean, 4) + " m, RMS " + fixed(s.rms, 4) + " m, standard deviation " + fixed(s.std, 4) + " m\n";
  text += "  lowest " + fixed(s.min, 4) + " m at " + isoUtc(s.minTime) + ", highest " + fixed(s.max, 4) + " m at " + isoUtc(s.maxTime) +
          "\n";
  text += "  the prediction explains " + fixed(s.varianceExplained, 2) + " % of the observations' variance (standard deviation " +
          fixed(s.observedStd, 4) + " m, predicted " + fixed(s.predictedStd, 4) + " m)\n";
  // The sign is turned into a word: -12 prints as "12 min earlier", while 12 and 0 print as
  // "later".
  text += "  best lag: the observed tide is " + fixed(std::fabs(s.lagMinutes), 0) + " min " + (s.lagMinutes < 0 ? "earlier" : "later") +
          " than predicted (standard deviation " + fixed(s.stdAtLag, 4) + " m with the prediction moved by it)\n";
  if (!args.graph.empty()) {
    writeOutput(residualGraph(obs, r, station.name, frame->datum, offset, args.file, args.graph), args.graph);
    text += "  graph: " + args.graph + "\n";
  }
  for (const std::string& note : file.notes) text += "note: " + note + "\n";
  // With --csv - the rows take standard output, so the summary moves to standard error and does
  // not mix with them.
  std::fputs(text.c_str(), args.csv == "-" ? stderr : stdout);
  return 0;
}

}  // namespace

// Registers both commands and ties their options to the shared arguments. Call it before the app
// parses its command line, and runAnalyseCommands after that.
void addAnalyseCommands(CLI::App& app) {
  Commands& c = commands();
  AnalyseArguments& a = c.args;
  c.analyse = app.add_subcommand("analyse", "Harmonic analysis of a gauge's observations: the constants of its constituents by "
                                            "least squares on the model's own, with 95 % intervals, and a station file of them.");
  c.analyse->alias("analyze");
  addReaderOptions(c.analyse, a);
  c.analyse->add_option("--zone", a.zone, "The station's time zone (IANA name, default UTC); also the zone of the file's times that "
                                          "carry none, unless --file-zone")
      ->type_name("ZONE");
  c.analyse->add_option("--file-zone", a.fileZone, "The zone of the file's times that carry none (UTC, +10:00 or an IANA name)")
      ->type_name("ZONE");
  c.analyse->add_option("--rayleigh", a.rayleigh, "R of the Rayleigh criterion: constituents at least R / length apart (default 1)")
      ->type_name("R");
  c.analyse->add_option("--constituents", a.constituents,
                        "The constituents to fit, by name, most important first (default: chosen by the criterion)")
      ->type_name("LIST");
  // May be repeated, each use adding one text to the vector; runAnalyse parses them later, so a
  // malformed one is reported from there.
  c.analyse->add_option("--infer", a.infer, "Infer NAME from REF: amplitude RATIO times REF's, phase REF's minus PHASE degrees "
                                            "(repeatable)")
      ->type_name("NAME:REF:RATIO:PHASE");
  c.analyse->add_option("--method", a.method, "ols (default) or irls (robust, Cauchy weights)")->type_name("ols|irls");
  c.analyse->add_option("--nodal", a.nodal, "Node factors to fit with: continuous (default, as UTide) or year (NOAA's yearly); "
                                            "the station file says which, and predictions from it follow")
      ->type_name("continuous|year");
  c.analyse->add_flag("--no-trend", a.noTrend, "Fit no linear trend");
  c.analyse->add_flag("--white", a.white, "Intervals for white noise (default: coloured, from the residual's spectrum)");
  c.analyse->add_option("--station-file", a.stationFile, "Write the station (JSON, the tide database's shape; --harmonics reads it)")
      ->type_name("FILE");
  c.analyse->add_option("--name", a.name, "The station's name in the file (default: the file's name)")->type_name("NAME");
  // Here --id names the station to be written; the residual command's --id goes to another field
  // and looks up an existing one.
  c.analyse->add_option("--id", a.id, "The station's id in the file (default local/<file name>)")->type_name("ID");
  c.analyse->add_option("--lat", a.latitude, "The station's latitude, degrees north")->type_name("DEG");
  c.analyse->add_option("--lon", a.longitude, "The station's longitude, degrees east")->type_name("DEG");

  c.residual = app.add_subcommand("residual", "Observed minus predicted at each observation, its statistics, the lag that best "
                                              "aligns the two, and a graph of them.");
  addReaderOptions(c.residual, a);
  c.residual->add_option("--zone", a.zone, "The zone of the file's times that carry none (UTC, +10:00 or an IANA name)")
      ->type_name("ZONE");
  c.residual->add_option("--id", a.stationId, "The station by its source id (see search)")->type_name("SOURCE_ID");
  c.residual->add_option("--harmonics", a.harmonics, "A station of your own (JSON, the tide database's shape)")->type_name("FILE");
  c.residual->add_option("--data", a.data, "The catalogue folder, for --id (default: the installed one)")->type_name("DIR");
  c.residual->add_option("--datum", a.datum, "The datum the file's heights are above (default: the station's chart datum)")
      ->type_name("DATUM");
  c.residual->add_flag("--align-mean", a.alignMean, "Raise the prediction by the mean residual: for a file whose zero is not the datum's");
  c.residual->add_option("--csv", a.csv, "Write time,observed,predicted,residual rows here (- for standard output)")->type_name("FILE");
  c.residual->add_option("--graph", a.graph, "Draw observed, predicted and residual into FILE.svg or FILE.png")->type_name("FILE");
}

// An empty result tells the caller that neither command was used, so it can try others; a number
// is the exit status. The null checks make the call valid even if the commands were never
// registered.
std::optional<int> runAnalyseCommands(const std::string& dataDir) {
  Commands& c = commands();
  if ((!c.analyse || !c.analyse->parsed()) && (!c.residual || !c.residual->parsed())) return std::nullopt;
  try {
    if (c.analyse->parsed()) return runAnalyse(c.args, *c.analyse);
    // A folder given with --data takes precedence over the caller's.
    return runResidual(c.args, *c.residual, c.args.data.empty() ? dataDir : c.args.data);
  } catch (const std::exception& e) {
    // Sends out buffered output first, so a table already printed comes before the error when both
    // streams go to one place.
    std::fflush(stdout);
    std::fprintf(stderr, "zorval-tides: %s\n", e.what());
    return kFailure;
  }
}

}  // namespace zorval::tides
