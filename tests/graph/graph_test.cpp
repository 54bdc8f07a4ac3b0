// The tide graph checked from outside: its SVG read back by Python's XML parser (the labels a
// reader finds), its PNG decoded by cairo's PNG reader (size, ink, and grey bands that survive
// printing in black and white), and labels that never overlap where there is no room.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "graph/layout.h"
#include "tests/support/tool_run.h"

namespace zorval::graph {
namespace {

constexpr double kHour = 3600.0;
constexpr double kStart = 1798156800.0;  // 2026-12-25 00:00 UTC

// Two days of a semidiurnal curve, its four first extremes labelled, a night, a civil
// twilight, a full moon, the datum and mean sea level, and a now-mark.
Graph twoDays() {
  Graph g;
  g.widthPx = 900;
  g.heightPx = 420;
  g.startUtcSeconds = kStart;
  g.endUtcSeconds = kStart + 48 * kHour;
  g.title = "Harbour & Sons <test> \"quay\"";
  g.subtitle = "Heights in ft above MLLW; times UTC-08:00";
  g.unit = "ft";
  g.footer = "Predictions only: not for navigation.";
  const double period = 12.42 * kHour;
  for (double t = g.startUtcSeconds; t <= g.endUtcSeconds; t += 600) {
    g.samples.push_back({t, 5.0 + 4.0 * std::cos(2 * 3.141592653589793 * (t - kStart - 3 * kHour) / period)});
  }
  g.extremes = {{kStart + 3 * kHour, 9.0, ExtremeKind::high, "03:00", "+9.0 ft", {}},
                {kStart + 3 * kHour + 1.0 * period / 2, 1.0, ExtremeKind::low, "09:13", "+1.0 ft", {}},
                {kStart + 3 * kHour + 2.0 * period / 2, 9.0, ExtremeKind::high, "15:25", "+9.0 ft", {}},
                {kStart + 3 * kHour + 3.0 * period / 2, 1.0, ExtremeKind::low, "21:38", "+1.0 ft", {}}};
  g.bands = {{kStart, kStart + 7 * kHour, Light::night},
             {kStart + 7 * kHour, kStart + 7.5 * kHour, Light::civilTwilight},
             {kStart + 7.5 * kHour, kStart + 17 * kHour, Light::day}};
  g.moon = {{kStart + 30 * kHour, Phase::fullMoon, "Full 06:00"}};
  g.lines = {{0.0, "MLLW", false}, {5.0, "MSL", true}};
  g.ticks = {{kStart, "Fri 25", true}, {kStart + 12 * kHour, "12:00", false}, {kStart + 24 * kHour, "Sat 26", true}};
  g.nowUtcSeconds = kStart + 20 * kHour;
  return g;
}

// What Python's XML parser finds in an SVG document: its lines "size W H", "text T", "title T".
std::vector<std::string> readBack(const std::string& document) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("graph-test-" + std::to_string(::getpid()) + ".svg");
  std::ofstream(file, std::ios::binary) << document;
  const testing::ToolRun run = testing::runTool(ZORVAL_PYTHON, {ZORVAL_SOURCE_DIR "/tests/graph/read_svg.py", file.string()});
  std::filesystem::remove(file);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(GraphSvg, AReaderFindsEveryLabelAndEveryExtreme) {
  const std::vector<std::string> found = readBack(svg(twoDays()));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), "size 900 420");
  // The title survives escaping as it was written.
  for (const char* line : {"title Harbour & Sons <test> \"quay\"", "text Harbour & Sons <test> \"quay\"",
                           "text Heights in ft above MLLW; times UTC-08:00", "text ft", "text MLLW", "text MSL",
                           "text now", "text Fri 25", "text 12:00", "text Sat 26", "text Full 06:00", "title Full 06:00",
                           "text day", "text night", "text civil twilight", "text Predictions only: not for navigation.",
                           // Each extreme: its time and height labels, and the marker's title.
                           "text 03:00", "text 09:13", "text 15:25", "text 21:38", "text +9.0 ft", "text +1.0 ft",
                           "title High 03:00 +9.0 ft", "title Low 09:13 +1.0 ft", "title High 15:25 +9.0 ft",
                           "title Low 21:38 +1.0 ft"}) {
    EXPECT_TRUE(has(found, line)) << "missing: " << line;
  }
  // The height axis, its step of 2.5 ft written with its decimal (a step once printed "2" for 2.5).
  EXPECT_TRUE(has(found, "text 0.0"));
  EXPECT_TRUE(has(found, "text 2.5"));
  EXPECT_TRUE(has(found, "text 7.5"));
  EXPECT_FALSE(has(found, "text nautical twilight")) << "a legend of the bands shown only";
}

TEST(GraphSvg, TextsThatXmlCannotHoldStillGiveAWellFormedDocument) {
  Graph g = twoDays();
  g.title = std::string("bell\x07 and nul-free \x1b[31m red");
  g.extremes[0].timeLabel = "]]><!--";
  const std::vector<std::string> found = readBack(svg(g));
  EXPECT_TRUE(has(found, "text bell\xEF\xBF\xBD and nul-free \xEF\xBF\xBD[31m red"));
  EXPECT_TRUE(has(found, "title High ]]><!-- +9.0 ft"));
}

// Many days on a narrow graph: every extreme keeps its marker and title, and the labels that
// are drawn never overlap one another.
TEST(GraphLayout, CrowdedLabelsAreLeftOutNeverOverlapped) {
  Graph g = twoDays();
  g.widthPx = 320;
  g.endUtcSeconds = kStart + 30 * 24 * kHour;
  g.extremes.clear();
  for (int i = 0; i < 116; ++i) {
    const bool high = i % 2 == 0;
    g.extremes.push_back({kStart + i * 6.21 * kHour, high ? 9.0 : 1.0, high ? ExtremeKind::high : ExtremeKind::low,
                          std::to_string(10 + i % 10) + ":00", high ? "+9.0 ft" : "+1.0 ft", {}});
  }
  const Drawing d = layout(g);
  EXPECT_EQ(d.width, 320);
  std::vector<const Label*> labels;
  std::size_t markers = 0;
  for (const Shape& s : d.shapes) {
    if (const auto* l = std::get_if<Label>(&s)) labels.push_back(l);
    if (std::holds_alternative<Marker>(s)) ++markers;
  }
  EXPECT_EQ(markers, g.extremes.size());
  std::size_t timeLabels = 0;
  for (const Label* l : labels) timeLabels += l->text.size() == 5 && l->text[2] == ':' ? 1 : 0;
  EXPECT_GT(timeLabels, 2u) << "some extremes still get their labels";
  EXPECT_LT(timeLabels, g.extremes.size()) << "not all of them fit";
  const auto box = [](const Label& l) {
    const double w = textWidth(l.text, l.size);
    const double left = l.anchor == Anchor::start ? l.at.x : l.anchor == Anchor::middle ? l.at.x - w / 2 : l.at.x - w;
    return std::array<double, 4>{left, l.at.y - l.size * 0.8, left + w, l.at.y + l.size * 0.25};
  };
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i]->size > 12 || labels[i]->text == g.subtitle || labels[i]->text == g.footer) continue;  // titles: always drawn
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      if (labels[j]->size > 12 || labels[j]->text == g.subtitle || labels[j]->text == g.footer) continue;
      const auto a = box(*labels[i]), b = box(*labels[j]);
      const bool overlap = a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
      EXPECT_FALSE(overlap) << "\"" << labels[i]->text << "\" overlaps \"" << labels[j]->text << "\"";
    }
  }
}

// The PNG decoded by cairo's PNG reader.
struct Decoded {
  int width = 0, height = 0;
  std::vector<double> grey;  // row by row, 0 black to 1 white
  double at(int x, int y) const { return grey[static_cast<std::size_t>(y) * width + x]; }
  // The mean grey of a rectangle.
  double mean(int left, int top, int right, int bottom) const {
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x, ++count) sum += at(x, y);
    }
    return count > 0 ? sum / count : -1;
  }
};

Decoded decode(const std::string& bytes) {
  struct Reader {
    const std::string* bytes;
    std::size_t at = 0;
  } reader{&bytes};
  const auto read = [](void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(r->bytes->data() + r->at, length, data);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read, &reader);
  Decoded d;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    d.width = cairo_image_surface_get_width(surface);
    d.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < d.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < d.width; ++x) {
        const std::uint32_t p = row[x];
        d.grey.push_back((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / (3 * 255.0));
      }
    }
  }
  cairo_surface_destroy(surface);
  return d;
}

TEST(GraphPng, DecodesToItsSizeWithInkAndGreyBands) {
  const Graph g = twoDays();
  const std::string bytes = png(g);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The header: 8-bit grey (bit depth 8, colour type 0), a third of RGB's bytes to deflate.
  ASSERT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(static_cast<int>(bytes[24]), 8);
  EXPECT_EQ(static_cast<int>(bytes[25]), 0);
  const Decoded image = decode(bytes);
  if (const char* keep = std::getenv("ZORVAL_GRAPH_PNG")) std::ofstream(keep, std::ios::binary) << bytes;
  ASSERT_EQ(image.width, 900);
  ASSERT_EQ(image.height, 420);
  const auto dark = std::count_if(image.grey.begin(), image.grey.end(), [](double v) { return v < 0.3; });
  EXPECT_GT(dark, 2000) << "the curve, frame and texts";
  // The title is set in ink where the layout put it (the font was found and drawn).
  const Drawing d = layout(g);
  const Label* title = nullptr;
  for (const Shape& s : d.shapes) {
    if (const auto* l = std::get_if<Label>(&s); l != nullptr && l->text == g.title) title = l;
  }
  ASSERT_NE(title, nullptr);
  const int titleLeft = static_cast<int>(title->at.x), titleRight = titleLeft + static_cast<int>(textWidth(title->text, title->size));
  const double titleInk = image.mean(titleLeft, static_cast<int>(title->at.y - title->size), titleRight, static_cast<int>(title->at.y) + 2);
  EXPECT_LT(titleInk, 0.85) << "the title's letters";
  EXPECT_GT(titleInk, 0.3) << "letters, not a filled box";

  // The night band (hours 0 to 7) is clearly darker than the day (hours 11 to 13) in grey alone,
  // sampled in a strip of the plot away from the curve (which stays between 1 and 9 ft).
  const Box* night = nullptr;
  for (const Shape& s : d.shapes) {
    if (const auto* b = std::get_if<Box>(&s); b != nullptr && b->hatched && b->outline == 0) night = b;
  }
  ASSERT_NE(night, nullptr);
  const int top = static_cast<int>(night->y) + 3, bottom = top + 12;
  const int nightLeft = static_cast<int>(night->x) + 8, nightRight = static_cast<int>(night->x + night->width) - 8;
  const double dayX = night->x + night->width * (11.0 / 7.0);
  const double nightGrey = image.mean(nightLeft, top, nightRight, bottom);
  const double dayGrey = image.mean(static_cast<int>(dayX), top, static_cast<int>(dayX) + 40, bottom);
  EXPECT_LT(nightGrey, 0.8);
  EXPECT_GT(nightGrey, 0.4);
  EXPECT_GT(dayGrey, 0.95);
}

TEST(GraphPng, SizeIsClampedAndAnEmptyGraphStillDraws) {
  Graph g;
  g.widthPx = 10;
  g.heightPx = 100000;
  g.startUtcSeconds = kStart;
  g.endUtcSeconds = kStart;  // no span: drawn as one second
  const Decoded image = decode(png(g));
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(image.height, 4000);
  EXPECT_TRUE(has(readBack(svg(g)), "size 200 4000"));
}

}  // namespace
}  // namespace zorval::graph
