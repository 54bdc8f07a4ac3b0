// The tide graph: a curve of heights over a few days with its highs and lows labelled, the
// datum and mean sea level lines, day, twilight and night bands, moon phases and a now-mark,
// drawn as SVG or PNG. It is made from plain records: times in seconds since 1970-01-01 UTC,
// heights in the graph's one unit, and every text already formatted by the caller (the graph
// knows no time zones and no stations). Printed in black and white it stays readable: the
// bands are grey levels and a hatch with a legend, the lines are told apart by dashes and
// labels, never by colour alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorval::graph {

// One point of the curve.
struct Sample {
  double utcSeconds = 0.0;  // seconds since 1970-01-01 00:00 UTC
  double height = 0.0;      // in the graph's unit, above the graph's datum
};

enum class ExtremeKind { low, high };

// A high or low water, marked on the curve and labelled with its time and height.
struct Extreme {
  double utcSeconds = 0.0;
  double height = 0.0;      // in the graph's unit
  ExtremeKind kind = ExtremeKind::low;
  std::string timeLabel;    // "13:37", in the station's time
  std::string heightLabel;  // "+12.3 ft"
  std::string name;         // the marker's word in its title ("Max flood"); empty: "High" or "Low"
};

// How light the sky is over a stretch of time, lightest first.
enum class Light { day, civilTwilight, nauticalTwilight, astronomicalTwilight, night };

struct Band {
  double startUtcSeconds = 0.0, endUtcSeconds = 0.0;
  Light light = Light::day;
};

enum class Phase { newMoon, firstQuarter, fullMoon, thirdQuarter };

// A principal moon phase, drawn as its symbol at the top of the graph.
struct MoonMark {
  double utcSeconds = 0.0;
  Phase phase = Phase::newMoon;
  std::string label;  // "Full 04:12"
};

// A horizontal line across the graph: the datum (height 0) or mean sea level.
struct LevelLine {
  double height = 0.0;  // in the graph's unit
  std::string label;    // "MLLW", "MSL"
  bool dashed = false;
};

// A labelled mark of the time axis, placed by the caller (at the station's midnights, say).
struct Tick {
  double utcSeconds = 0.0;
  std::string label;  // "Fri 25", "12:00"
  bool major = true;  // major ticks get a grid line across the graph
};

// A further curve over the main one (observed, predicted, residual): thinner, told apart by its
// grey and dashes, and named in the legend.
struct Series {
  std::string label;            // "observed"
  std::vector<Sample> samples;  // in time order
  double grey = 0.0;            // 0 black to 1 white
  bool dashed = false;
};

struct Graph {
  int widthPx = 800, heightPx = 400;  // 200 to 4000 each; other values are clamped
  double startUtcSeconds = 0.0, endUtcSeconds = 0.0;  // the time axis; end after start
  std::string title;     // "Seattle, WA (noaa/9447130)"
  std::string subtitle;  // "Heights in ft above MLLW; times UTC-08:00"
  std::string unit;      // "ft", the y axis' label
  std::string footer;    // "Predictions only: not for navigation."
  std::vector<Sample> samples;  // in time order
  std::string samplesLabel;     // the main curve's name in the legend; empty: none shown
  std::vector<Series> series;   // further curves, drawn after the main one
  std::vector<Extreme> extremes;
  std::vector<Band> bands;
  std::vector<MoonMark> moon;
  std::vector<LevelLine> lines;
  std::vector<Tick> ticks;
  std::optional<double> nowUtcSeconds;  // the now-mark, when it falls on the axis
  std::string nowLabel = "now";
};

// The graph as an SVG 1.1 document (UTF-8). Its texts are <text> elements, and each extreme's
// marker carries a <title> "High 13:37 +12.3 ft" (a tooltip, and what a reader of the document
// finds even where a label had no room).
std::string svg(const Graph& graph);

// The graph as a PNG image of widthPx by heightPx pixels. Empty when cairo fails (out of memory).
std::string png(const Graph& graph);

}  // namespace zorval::graph
