// The laid-out graph painted by cairo into an image and encoded as PNG.
#include <cairo.h>

#include <memory>
#include <numbers>

#include "graph/graph.h"
#include "graph/layout.h"

namespace zorval::graph {
namespace {

struct SurfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextCloser {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternCloser {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};

// A 6-pixel tile with one diagonal line, repeated: the night's hatch, as in the SVG.
std::unique_ptr<cairo_pattern_t, PatternCloser> hatchPattern() {
  std::unique_ptr<cairo_surface_t, SurfaceCloser> tile(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 6));
  {
    std::unique_ptr<cairo_t, ContextCloser> cr(cairo_create(tile.get()));
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 0.45);
    cairo_set_line_width(cr.get(), 0.6);
    cairo_move_to(cr.get(), 0, 6);
    cairo_line_to(cr.get(), 6, 0);
    cairo_stroke(cr.get());
  }
  std::unique_ptr<cairo_pattern_t, PatternCloser> pattern(cairo_pattern_create_for_surface(tile.get()));
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
  return pattern;
}

struct Painter {
  cairo_t* cr;
  cairo_pattern_t* hatch;

  void grey(double level) const { cairo_set_source_rgb(cr, level, level, level); }

  void operator()(const Box& b) const {
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    grey(b.grey);
    cairo_fill_preserve(cr);
    if (b.hatched) {
      cairo_set_source(cr, hatch);
      cairo_fill_preserve(cr);
    }
    if (b.outline > 0) {
      grey(0.0);
      cairo_set_line_width(cr, b.outline);
      cairo_stroke(cr);
    }
    cairo_new_path(cr);
  }
  void operator()(const Stroke& s) const {
    if (s.points.empty()) return;
    cairo_move_to(cr, s.points.front().x, s.points.front().y);
    for (std::size_t i = 1; i < s.points.size(); ++i) cairo_line_to(cr, s.points[i].x, s.points[i].y);
    const double dashes[] = {6.0, 4.0};
    cairo_set_dash(cr, dashes, s.dashed ? 2 : 0, 0.0);
    cairo_set_line_width(cr, s.width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    grey(s.grey);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
  }
  void operator()(const Label& l) const {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           l.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, l.size);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, l.text.c_str(), &extents);
    const double x = l.anchor == Anchor::start    ? l.at.x
                     : l.anchor == Anchor::middle ? l.at.x - extents.x_advance / 2
                                                  : l.at.x - extents.x_advance;
    grey(0.0);
    cairo_move_to(cr, x, l.at.y);
    cairo_show_text(cr, l.text.c_str());
    cairo_new_path(cr);
  }
  void operator()(const Marker& m) const {
    cairo_arc(cr, m.at.x, m.at.y, m.radius, 0, 2 * std::numbers::pi);
    grey(0.0);
    cairo_fill(cr);
  }
  void operator()(const MoonSymbol& m) const {
    cairo_arc(cr, m.at.x, m.at.y, m.radius, 0, 2 * std::numbers::pi);
    grey(m.phase == Phase::newMoon ? 0.0 : 1.0);
    cairo_fill_preserve(cr);
    grey(0.0);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    if (m.phase == Phase::firstQuarter || m.phase == Phase::thirdQuarter) {
      // The dark half: the left one at the first quarter, the right one at the third.
      const double from = m.phase == Phase::firstQuarter ? std::numbers::pi / 2 : -std::numbers::pi / 2;
      cairo_arc(cr, m.at.x, m.at.y, m.radius, from, from + std::numbers::pi);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
};

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string png(const Graph& graph) {
  const Drawing d = layout(graph);
  std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, d.width, d.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  {
    std::unique_ptr<cairo_t, ContextCloser> cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    const auto hatch = hatchPattern();
    const Painter painter{cr.get(), hatch.get()};
    for (const Shape& shape : d.shapes) std::visit(painter, shape);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
  }
  std::string out;
  if (cairo_surface_write_to_png_stream(surface.get(), append, &out) != CAIRO_STATUS_SUCCESS) return {};
  return out;
}

}  // namespace zorval::graph
