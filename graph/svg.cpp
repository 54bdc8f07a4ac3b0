// The laid-out graph written as SVG text: presentation attributes only (no <style>, no
// script), so a page with a strict Content-Security-Policy can put it inline.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graph/graph.h"
#include "graph/layout.h"

namespace zorval::graph {
namespace {

// A number of pixels with at most two decimals ("12.5", "3").
std::string px(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", std::isfinite(value) ? value : 0.0);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

// A grey level as #rrggbb.
std::string colour(double grey) {
  const int level = static_cast<int>(std::lround(std::clamp(grey, 0.0, 1.0) * 255));
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", level, level, level);
  return buffer;
}

// Text as XML character data or an attribute value. Bytes that XML 1.0 cannot hold (control
// characters other than tab and line ends) become a replacement character.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += "\xEF\xBF\xBD";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

const char* anchorName(Anchor anchor) {
  switch (anchor) {
    case Anchor::start: return "start";
    case Anchor::middle: return "middle";
    case Anchor::end: return "end";
  }
  return "start";
}

struct Writer {
  std::string& out;

  void operator()(const Box& b) const {
    out += "<rect x=\"" + px(b.x) + "\" y=\"" + px(b.y) + "\" width=\"" + px(b.width) + "\" height=\"" + px(b.height) +
           "\" fill=\"" + colour(b.grey) + "\"";
    if (b.outline > 0) out += " stroke=\"#000000\" stroke-width=\"" + px(b.outline) + "\"";
    out += "/>\n";
    if (b.hatched) {
      out += "<rect x=\"" + px(b.x) + "\" y=\"" + px(b.y) + "\" width=\"" + px(b.width) + "\" height=\"" + px(b.height) +
             "\" fill=\"url(#hatch)\"/>\n";
    }
  }
  void operator()(const Stroke& s) const {
    out += "<polyline fill=\"none\" stroke=\"" + colour(s.grey) + "\" stroke-width=\"" + px(s.width) + "\"";
    if (s.dashed) out += " stroke-dasharray=\"6 4\"";
    out += " stroke-linejoin=\"round\" points=\"";
    for (std::size_t i = 0; i < s.points.size(); ++i) {
      if (i > 0) out += ' ';
      out += px(s.points[i].x) + "," + px(s.points[i].y);
    }
    out += "\"/>\n";
  }
  void operator()(const Label& l) const {
    out += "<text x=\"" + px(l.at.x) + "\" y=\"" + px(l.at.y) + "\" font-size=\"" + px(l.size) + "\" text-anchor=\"" +
           anchorName(l.anchor) + "\"";
    if (l.bold) out += " font-weight=\"bold\"";
    out += ">" + escaped(l.text) + "</text>\n";
  }
  void operator()(const Marker& m) const {
    out += "<circle cx=\"" + px(m.at.x) + "\" cy=\"" + px(m.at.y) + "\" r=\"" + px(m.radius) +
           "\" fill=\"#000000\"><title>" + escaped(m.title) + "</title></circle>\n";
  }
  void operator()(const MoonSymbol& m) const {
    const std::string r = px(m.radius), x = px(m.at.x), y = px(m.at.y);
    const bool dark = m.phase == Phase::newMoon;
    out += "<g><title>" + escaped(m.title) + "</title><circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + r + "\" fill=\"" +
           (dark ? "#000000" : "#ffffff") + "\" stroke=\"#000000\" stroke-width=\"1\"/>";
    if (m.phase == Phase::firstQuarter || m.phase == Phase::thirdQuarter) {
      // The dark half: the left one at the first quarter, the right one at the third.
      const int sweep = m.phase == Phase::firstQuarter ? 0 : 1;
      out += "<path d=\"M" + x + "," + px(m.at.y - m.radius) + " A" + r + "," + r + " 0 0," + std::to_string(sweep) + " " +
             x + "," + px(m.at.y + m.radius) + " Z\" fill=\"#000000\"/>";
    }
    out += "</g>\n";
  }
};

}  // namespace

std::string svg(const Graph& graph) {
  const Drawing d = layout(graph);
  std::string out;
  out.reserve(16384 + graph.samples.size() * 16);
  const std::string w = std::to_string(d.width), h = std::to_string(d.height);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" role=\"img\">\n";
  out += "<title>" + escaped(graph.title) + "</title>\n";
  out += "<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
         "<path d=\"M0,6 L6,0\" stroke=\"#000000\" stroke-width=\"0.6\" stroke-opacity=\"0.45\"/></pattern></defs>\n";
  out += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
  const Writer writer{out};
  for (const Shape& shape : d.shapes) std::visit(writer, shape);
  out += "</svg>\n";
  return out;
}

}  // namespace zorval::graph
