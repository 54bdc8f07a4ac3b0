// The laid-out graph painted by cairo into an image and encoded as PNG by libpng.
//
// Two choices keep a graph cheap to make: the texts are set in DejaVu Sans opened straight
// from its file through FreeType (fontconfig's start, reading every configuration file and
// font directory, cost more than the rest of the drawing), and the image, which holds greys
// only, is written as an 8-bit grey PNG, unfiltered, rather than as RGB with libpng's choice
// of filter for every row (cairo's fixed settings): a third of the bytes to deflate.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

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

// One face of DejaVu Sans (regular or bold) opened from its file, each with a FreeType library
// of its own that lives as long as cairo keeps the face. Null where no file of it is found.
cairo_font_face_t* openFace(const char* file) {
  // Where Debian, Fedora, Arch, openSUSE and the BSDs put the DejaVu fonts.
  static constexpr std::array kFolders = {
      "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu-sans-fonts/", "/usr/share/fonts/TTF/",
      "/usr/share/fonts/dejavu/",          "/usr/share/fonts/truetype/",          "/usr/local/share/fonts/dejavu/",
      "/usr/local/share/fonts/",
  };
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  for (const char* folder : kFolders) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, (std::string(folder) + file).c_str(), 0, &face) != 0) continue;
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    static cairo_user_data_key_t key;
    // cairo closes the face, and then the library, when it lets the font go.
    struct Owned {
      FT_Library library;
      FT_Face face;
    };
    auto* owned = new Owned{library, face};
    const auto release = [](void* p) {
      auto* o = static_cast<Owned*>(p);
      FT_Done_Face(o->face);
      FT_Done_FreeType(o->library);
      delete o;
    };
    if (cairo_font_face_set_user_data(cairoFace, &key, owned, release) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(cairoFace);
      release(owned);
      return nullptr;
    }
    return cairoFace;
  }
  FT_Done_FreeType(library);
  return nullptr;
}

// The two faces, opened once a process (a server draws many graphs). Where a file is missing,
// cairo's own face of the name, found through fontconfig, stands in.
struct Faces {
  cairo_font_face_t* regular = openFace("DejaVuSans.ttf");
  cairo_font_face_t* bold = openFace("DejaVuSans-Bold.ttf");
};
const Faces& faces() {
  static const Faces opened;
  return opened;
}

struct Painter {
  cairo_t* cr;
  cairo_pattern_t* hatch;
  const Faces& fonts;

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
    if (cairo_font_face_t* face = l.bold ? fonts.bold : fonts.regular) {
      cairo_set_font_face(cr, face);
    } else {
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                             l.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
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

void append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The painted image as an 8-bit grey PNG. Every colour the painter sets is a grey, and cairo
// blends each channel alike, so red, green and blue are equal everywhere: the blue channel is
// the image. Rows are left unfiltered and deflated at zlib's default effort: on these flat
// greys, with sharp edges, filtering made the file larger and the adaptive choice of filter
// cost more than the rest of the drawing. Empty when libpng fails.
std::string encode(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> grey(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) grey[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>(row[x]);
  }

  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  // libpng reports a failure by jumping back here; nothing above holds a C++ object made since.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, grey.data() + static_cast<std::size_t>(y) * width);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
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
    // As fontconfig's settings on Debian set them: grey antialiasing, slight hinting.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr.get(), options);
    cairo_font_options_destroy(options);
    const auto hatch = hatchPattern();
    const Painter painter{cr.get(), hatch.get(), faces()};
    for (const Shape& shape : d.shapes) std::visit(painter, shape);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
  }
  return encode(surface.get());
}

}  // namespace zorval::graph
