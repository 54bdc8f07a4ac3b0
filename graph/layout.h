// The graph laid out once as a list of shapes in paint order, which the SVG writer and the
// cairo painter only render: the two images cannot disagree on where anything is.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "graph/graph.h"

namespace zorval::graph {

struct Point {
  double x = 0.0, y = 0.0;  // pixels from the top left
};

// A filled rectangle: a grey level (0 black, 1 white), hatched with thin diagonal lines when asked.
struct Box {
  double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
  double grey = 1.0;
  bool hatched = false;
  double outline = 0.0;  // width of a black outline; 0 for none
};

// An open line through points.
struct Stroke {
  std::vector<Point> points;
  double width = 1.0;  // pixels
  double grey = 0.0;
  bool dashed = false;
};

enum class Anchor { start, middle, end };

struct Label {
  Point at;  // the baseline's anchor point
  std::string text;
  double size = 12.0;  // pixels
  Anchor anchor = Anchor::start;
  bool bold = false;
};

// The marker of an extreme: a dot, with the tooltip text of its title.
struct Marker {
  Point at;
  double radius = 3.0;
  std::string title;  // "High 13:37 +12.3 ft"
};

// A moon phase symbol: a disc, dark for the new moon, light for the full, half and half for
// the quarters (the lit half on the right for the first quarter, as seen from the north).
struct MoonSymbol {
  Point at;
  double radius = 6.0;
  Phase phase = Phase::newMoon;
  std::string title;
};

using Shape = std::variant<Box, Stroke, Label, Marker, MoonSymbol>;

struct Drawing {
  int width = 0, height = 0;  // pixels
  std::vector<Shape> shapes;  // in paint order
};

// The grey level and hatch of each kind of light, the legend's too.
double greyOf(Light light);
bool hatchedOf(Light light);

// The width of a text at a size, as the layout estimates it (sans-serif, about 0.56 em a character).
double textWidth(const std::string& text, double size);

Drawing layout(const Graph& graph);

}  // namespace zorval::graph
