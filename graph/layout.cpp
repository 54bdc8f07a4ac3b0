#include "graph/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zorval::graph {
namespace {

constexpr int kSmallest = 200, kLargest = 4000;  // pixels, either side
// Margins around the plot, in pixels: the title, subtitle and moon row above; the time labels,
// legend and footer below; the height labels on the left.
constexpr double kLeft = 58.0, kRight = 16.0, kTop = 62.0, kBottom = 70.0;
constexpr double kLabelRoom = 30.0;  // pixels kept above the highest and below the lowest point, for labels
constexpr double kTitleSize = 15.0, kTextSize = 11.0, kSmallSize = 10.0;

struct Rect {
  double left, top, right, bottom;
  bool overlaps(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// The bounds of a label, as placed.
Rect boundsOf(const Label& label) {
  const double w = textWidth(label.text, label.size);
  const double left = label.anchor == Anchor::start ? label.at.x : label.anchor == Anchor::middle ? label.at.x - w / 2 : label.at.x - w;
  return {left - 1, label.at.y - label.size * 0.8 - 1, left + w + 1, label.at.y + label.size * 0.25 + 1};
}

// Places labels that do not overlap the ones placed before them; the others are left out.
class Placer {
 public:
  explicit Placer(Rect area) : area_(area) {}
  bool fits(const std::vector<Label>& labels) const {
    for (const Label& label : labels) {
      const Rect r = boundsOf(label);
      if (r.left < area_.left || r.right > area_.right || r.top < area_.top || r.bottom > area_.bottom) return false;
      for (const Rect& taken : taken_) {
        if (r.overlaps(taken)) return false;
      }
    }
    return true;
  }
  // Places every label of the group or none of them.
  bool place(const std::vector<Label>& labels, std::vector<Shape>& shapes) {
    if (!fits(labels)) return false;
    for (const Label& label : labels) {
      taken_.push_back(boundsOf(label));
      shapes.emplace_back(label);
    }
    return true;
  }

 private:
  Rect area_;
  std::vector<Rect> taken_;
};

// A step of 1, 2, 2.5 or 5 times a power of ten that cuts span into about `count` parts.
double niceStep(double span, int count) {
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10.0 * power;
}

// A height of the axis with as many decimals as its step needs (0, 1 or 2).
std::string numberText(double value, double step) {
  char buffer[32];
  const auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
  const int decimals = whole(step) ? 0 : whole(step * 10) ? 1 : 2;
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value) < step * 1e-6 ? 0.0 : value);
  return buffer;
}

const char* lightName(Light light) {
  switch (light) {
    case Light::day: return "day";
    case Light::civilTwilight: return "civil twilight";
    case Light::nauticalTwilight: return "nautical twilight";
    case Light::astronomicalTwilight: return "astronomical twilight";
    case Light::night: return "night";
  }
  return "";
}

Stroke line(Point a, Point b, double width, double grey, bool dashed = false) { return {{a, b}, width, grey, dashed}; }

}  // namespace

double greyOf(Light light) {
  switch (light) {
    case Light::day: return 1.0;
    case Light::civilTwilight: return 0.90;
    case Light::nauticalTwilight: return 0.82;
    case Light::astronomicalTwilight: return 0.76;
    case Light::night: return 0.70;
  }
  return 1.0;
}

bool hatchedOf(Light light) { return light == Light::night; }

double textWidth(const std::string& text, double size) {
  // Characters, not bytes: a UTF-8 continuation byte adds nothing.
  std::size_t characters = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++characters;
  }
  return static_cast<double>(characters) * size * 0.56;
}

Drawing layout(const Graph& g) {
  Drawing d;
  d.width = std::clamp(g.widthPx, kSmallest, kLargest);
  d.height = std::clamp(g.heightPx, kSmallest, kLargest);
  std::vector<Shape>& out = d.shapes;
  const double x0 = kLeft, x1 = d.width - kRight, y0 = kTop, y1 = d.height - kBottom;
  const double start = g.startUtcSeconds, end = g.endUtcSeconds > g.startUtcSeconds ? g.endUtcSeconds : g.startUtcSeconds + 1;
  const auto xOf = [&](double t) { return x0 + (t - start) / (end - start) * (x1 - x0); };
  const auto onAxis = [&](double t) { return t >= start && t <= end; };

  // The height range: every sample, extreme and line on the axis, with room for the labels.
  double low = 0.0, high = 0.0;
  bool any = false;
  const auto include = [&](double h) {
    if (!std::isfinite(h)) return;
    low = any ? std::min(low, h) : h;
    high = any ? std::max(high, h) : h;
    any = true;
  };
  for (const Sample& s : g.samples) {
    if (onAxis(s.utcSeconds)) include(s.height);
  }
  for (const Series& series : g.series) {
    for (const Sample& s : series.samples) {
      if (onAxis(s.utcSeconds)) include(s.height);
    }
  }
  for (const Extreme& e : g.extremes) {
    if (onAxis(e.utcSeconds)) include(e.height);
  }
  for (const LevelLine& l : g.lines) include(l.height);
  if (!any) include(0.0);
  if (high - low < 1e-6) {
    low -= 0.5;
    high += 0.5;
  }
  const double innerTop = y0 + kLabelRoom, innerBottom = std::max(innerTop + 10, y1 - kLabelRoom);
  const double scale = (innerBottom - innerTop) / (high - low);  // pixels a unit
  const auto yOf = [&](double h) { return innerBottom - (h - low) * scale; };
  const double shownLow = low - (y1 - innerBottom) / scale, shownHigh = high + (innerTop - y0) / scale;

  // The bands of light, then the grid.
  for (const Band& b : g.bands) {
    const double a = std::max(b.startUtcSeconds, start), z = std::min(b.endUtcSeconds, end);
    if (z <= a || b.light == Light::day) continue;
    out.emplace_back(Box{xOf(a), y0, xOf(z) - xOf(a), y1 - y0, greyOf(b.light), hatchedOf(b.light), 0.0});
  }
  const double step = niceStep(shownHigh - shownLow, std::max(2, static_cast<int>((y1 - y0) / 50)));
  Placer placer({0, 0, static_cast<double>(d.width), static_cast<double>(d.height)});
  for (double h = std::ceil(shownLow / step) * step; h <= shownHigh + 1e-9; h += step) {
    out.emplace_back(line({x0, yOf(h)}, {x1, yOf(h)}, 0.5, 0.75));
    placer.place({Label{{x0 - 5, yOf(h) + 4}, numberText(h, step), kTextSize, Anchor::end, false}}, out);
  }
  for (const Tick& t : g.ticks) {
    if (!onAxis(t.utcSeconds)) continue;
    const double x = xOf(t.utcSeconds);
    if (t.major) out.emplace_back(line({x, y0}, {x, y1}, 0.6, 0.55));
    out.emplace_back(line({x, y1}, {x, y1 + (t.major ? 6 : 3)}, 1.0, 0.0));
    placer.place({Label{{x, y1 + 18}, t.label, kTextSize, Anchor::middle, t.major}}, out);
  }

  // The datum and mean sea level lines, labelled at their right end.
  for (const LevelLine& l : g.lines) {
    if (l.height < shownLow || l.height > shownHigh) continue;
    const double y = yOf(l.height);
    out.emplace_back(line({x0, y}, {x1, y}, 1.0, 0.0, l.dashed));
    placer.place({Label{{x1 - 4, y - 3}, l.label, kSmallSize, Anchor::end, false}}, out);
  }

  // The curve.
  Stroke curve{{}, 2.0, 0.0, false};
  for (const Sample& s : g.samples) {
    if (onAxis(s.utcSeconds) && std::isfinite(s.height)) curve.points.push_back({xOf(s.utcSeconds), yOf(s.height)});
  }
  if (curve.points.size() >= 2) out.emplace_back(std::move(curve));
  for (const Series& series : g.series) {
    Stroke stroke{{}, 1.2, series.grey, series.dashed};
    for (const Sample& s : series.samples) {
      if (onAxis(s.utcSeconds) && std::isfinite(s.height)) stroke.points.push_back({xOf(s.utcSeconds), yOf(s.height)});
    }
    if (stroke.points.size() >= 2) out.emplace_back(std::move(stroke));
  }

  // The now-mark.
  if (g.nowUtcSeconds && onAxis(*g.nowUtcSeconds)) {
    const double x = xOf(*g.nowUtcSeconds);
    out.emplace_back(Stroke{{{x, y0}, {x, y1}}, 1.5, 0.0, true});
    placer.place({Label{{x + 3, y0 + 11}, g.nowLabel, kSmallSize, Anchor::start, true}}, out);
  }

  // The extremes: a marker each, and its time and height above a high, below a low, where
  // there is room for both lines.
  for (const Extreme& e : g.extremes) {
    if (!onAxis(e.utcSeconds) || !std::isfinite(e.height)) continue;
    const Point at{xOf(e.utcSeconds), yOf(e.height)};
    const bool isHigh = e.kind == ExtremeKind::high;
    const std::string name = !e.name.empty() ? e.name : isHigh ? "High" : "Low";
    out.emplace_back(Marker{at, 3.0, name + " " + e.timeLabel + " " + e.heightLabel});
    std::vector<Label> lines;
    if (isHigh) {
      lines = {Label{{at.x, at.y - 18}, e.timeLabel, kSmallSize, Anchor::middle, true},
               Label{{at.x, at.y - 7}, e.heightLabel, kSmallSize, Anchor::middle, false}};
    } else {
      lines = {Label{{at.x, at.y + 15}, e.timeLabel, kSmallSize, Anchor::middle, true},
               Label{{at.x, at.y + 26}, e.heightLabel, kSmallSize, Anchor::middle, false}};
    }
    placer.place(lines, out);
  }

  // The frame, the axis unit, the titles and the moon row.
  out.emplace_back(Stroke{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, 1.0, 0.0, false});
  placer.place({Label{{x0 - 5, y0 - 5}, g.unit, kTextSize, Anchor::end, true}}, out);
  // The titles and the footer are always shown; a long one runs off a narrow image.
  out.emplace_back(Label{{x0, 19}, g.title, kTitleSize, Anchor::start, true});
  out.emplace_back(Label{{x0, 35}, g.subtitle, kTextSize, Anchor::start, false});
  for (const MoonMark& m : g.moon) {
    if (!onAxis(m.utcSeconds)) continue;
    const Point at{xOf(m.utcSeconds), y0 - 12};
    out.emplace_back(MoonSymbol{at, 5.5, m.phase, m.label});
    placer.place({Label{{at.x + 9, at.y + 4}, m.label, kSmallSize, Anchor::start, false}}, out);
  }

  // The legend of the kinds of light shown, and the footer.
  double x = x0;
  const double legendY = d.height - 34.0;
  for (Light light : {Light::day, Light::civilTwilight, Light::nauticalTwilight, Light::astronomicalTwilight, Light::night}) {
    const bool shown = std::any_of(g.bands.begin(), g.bands.end(), [&](const Band& b) {
      return b.light == light && b.endUtcSeconds > start && b.startUtcSeconds < end;
    });
    if (!shown) continue;
    const Label name{{x + 18, legendY + 9}, lightName(light), kSmallSize, Anchor::start, false};
    if (!placer.fits({name})) break;
    out.emplace_back(Box{x, legendY, 14, 10, greyOf(light), hatchedOf(light), 0.8});
    placer.place({name}, out);
    x += 18 + textWidth(name.text, kSmallSize) + 14;
  }
  // The curves' names: a short line of each one's stroke and its label.
  const auto curveEntry = [&](const std::string& label, double width, double grey, bool dashed) {
    const Label name{{x + 26, legendY + 9}, label, kSmallSize, Anchor::start, false};
    if (label.empty() || !placer.fits({name})) return;
    out.emplace_back(Stroke{{{x, legendY + 5}, {x + 22, legendY + 5}}, width, grey, dashed});
    placer.place({name}, out);
    x += 26 + textWidth(label, kSmallSize) + 14;
  };
  curveEntry(g.samplesLabel, 2.0, 0.0, false);
  for (const Series& series : g.series) curveEntry(series.label, 1.2, series.grey, series.dashed);
  out.emplace_back(Label{{x0, d.height - 9.0}, g.footer, kSmallSize, Anchor::start, false});
  return d;
}

}  // namespace zorval::graph
