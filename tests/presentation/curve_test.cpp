// The tide curve on the graphics framebuffer: frame and grid pixels, the curve through the
// events, the scale and labels, the window's calendar steps and limits, clipping, the
// refusal screen and the low-resolution variant.
#include "presentation/curve.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/format.h"
#include "tests/support/prediction_run.h"
#include "tests/support/scripted.h"

namespace zorval {
namespace {

// Events of one day; the run repeats them (or the given days) for days 1 to dayCount + 3.
const std::vector<TideEvent> kWave = {{3, 0, 3.0f}, {9, 0, 1.0f}, {15, 0, 3.0f}, {21, 0, 1.0f}};

PredictionRun curveRun(int month, int day, int year, int dayCount, float maxShown = 3.0f,
                       const std::vector<TideEvent>& pattern = kWave) {
  PredictionRun run = testing::predictionRun(month, day, year, dayCount);
  run.maxShownHeight = maxShown;
  for (int d = 1; d <= dayCount + 3 && d <= kMaxDays; ++d) {
    run.days.count[static_cast<std::size_t>(d)] = static_cast<std::int16_t>(pattern.size());
    for (std::size_t k = 0; k < pattern.size(); ++k) run.days.events[static_cast<std::size_t>(d)][k + 1] = pattern[k];
  }
  return run;
}

GraphicsScreen drawn(CurveVariant variant, const PredictionRun& run, const CurveWindow& window) {
  GraphicsScreen screen;
  screen.setMode(curveLayout(variant).mode);
  drawCurve(screen, variant, run, window);
  return screen;
}

std::string textOf(const GraphicsScreen& screen, int row, int column, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    const char c = screen.textAt(row, column + i);
    out.push_back(c == 0 ? ' ' : c);
  }
  return out;
}

// Screen pixel of a world point: the world spans the plot area's corners, y upward.
std::pair<int, int> pixelOf(CurveVariant variant, double x, double y) {
  const CurveLayout& l = curveLayout(variant);
  const double width = l.plotRight - l.plotLeft;
  const double height = l.plotBottom - l.plotTop;
  return {l.plotLeft + static_cast<int>(roundHalfEven(x * width / 576.0)),
          l.plotTop + static_cast<int>(roundHalfEven((100.0 - y) * height / 120.0))};
}

bool lit(const GraphicsScreen& screen, std::pair<int, int> p) { return screen.pixel(p.first, p.second) != 0; }

// Every lit pixel lies in the plot area.
void expectAllInsidePlot(const GraphicsScreen& screen, CurveVariant variant) {
  const CurveLayout& l = curveLayout(variant);
  int outside = 0;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      if (screen.pixel(x, y) != 0 && (x < l.plotLeft || x > l.plotRight || y < l.plotTop || y > l.plotBottom)) ++outside;
  EXPECT_EQ(outside, 0);
}

TEST(TideCurve, FrameAndGridPixels) {
  struct Pixel {
    int x, y;
    bool on;
    const char* what;
  };
  // Hand-computed: high x = 40 + round(x * 590 / 576), y = 100 + round((100 - y) * 8 / 3);
  // low x = 44 + x, y = 30 + round((100 - y) * 37 / 30).
  const std::vector<Pixel> high = {
      {40, 100, true, "outer frame corner"}, {630, 100, true, "outer frame corner"},
      {40, 420, true, "outer frame corner"}, {630, 420, true, "outer frame corner"},
      {300, 100, true, "outer frame top"},   {300, 101, true, "inner frame top"},
      {629, 300, true, "inner frame right"}, {300, 102, false, "inside the frame"},
      {236, 409, true, "midnight x-1"},      {237, 409, true, "midnight"},
      {238, 409, true, "midnight x+1"},      {235, 409, false, "beside midnight"},
      {239, 409, false, "beside midnight"},  {237, 415, true, "extra midnight point y=-18"},
      {237, 404, true, "extra midnight point y=-14"}, {138, 409, true, "noon"},
      {139, 409, true, "noon x+1"},          {140, 409, false, "beside noon"},
      {49, 313, true, "level line y=20"},    {57, 313, true, "level line y=20"},
      {53, 313, false, "between level dots"}, {49, 367, true, "zero line"},
      {50, 367, true, "zero line x+1"},      {51, 367, false, "between zero dots"},
  };
  const std::vector<Pixel> low = {
      {44, 30, true, "frame corner"},       {620, 30, true, "frame corner"},
      {44, 178, true, "frame corner"},      {620, 178, true, "frame corner"},
      {300, 30, true, "frame top"},         {300, 31, false, "no inner top line"},
      {619, 100, true, "right inner line"}, {45, 100, true, "left inner line"},
      {46, 100, false, "inside"},           {235, 173, true, "midnight x-1"},
      {236, 173, true, "midnight"},         {237, 173, true, "midnight x+1"},
      {238, 173, false, "beside midnight"}, {236, 176, false, "no extra midnight point"},
      {236, 171, false, "no extra midnight point"}, {140, 173, true, "noon"},
      {141, 173, true, "noon x+1"},         {142, 173, false, "beside noon"},
      {53, 129, true, "level line y=20"},   {57, 129, false, "between level dots"},
      {53, 153, true, "zero line"},         {54, 153, true, "zero line x+1"},
      {55, 153, false, "between zero dots"},
  };
  PredictionRun empty = curveRun(1, 15, 1995, 3);
  empty.days = DayEvents{};  // frame and grid only
  for (const auto& [variant, pixels] : {std::pair{CurveVariant::high, high}, std::pair{CurveVariant::low, low}}) {
    const GraphicsScreen screen = drawn(variant, empty, startWindow(empty.prediction));
    for (const Pixel& p : pixels) {
      EXPECT_EQ(screen.pixel(p.x, p.y) != 0, p.on)
          << (variant == CurveVariant::high ? "high " : "low ") << p.what << " (" << p.x << ", " << p.y << ")";
    }
    expectAllInsidePlot(screen, variant);
  }
}

TEST(TideCurve, PassesThroughEveryEventWithALevelTangent) {
  const PredictionRun run = curveRun(1, 15, 1995, 5);
  for (CurveVariant variant : {CurveVariant::high, CurveVariant::low}) {
    const GraphicsScreen screen = drawn(variant, run, startWindow(run.prediction));
    const char* name = variant == CurveVariant::high ? "high" : "low";
    // Slots 1 to 3 show days 2 to 4: x = 8 * hour + 192 * slot.
    for (int slot = 0; slot < 3; ++slot) {
      for (const TideEvent& e : kWave) {
        const double x = 8.0 * e.hour + 192.0 * slot;
        const double y = 20.0 * e.height;  // S = 1
        EXPECT_TRUE(lit(screen, pixelOf(variant, x, y))) << name << " event at x " << x;
        // Level there: one unit to either side the curve stays on the same row.
        EXPECT_TRUE(lit(screen, pixelOf(variant, x - 1, y))) << name << " left of x " << x;
        EXPECT_TRUE(lit(screen, pixelOf(variant, x + 1, y))) << name << " right of x " << x;
      }
      // Half way between 03:00 (y 60) and 09:00 (y 20) the wave is at y 40.
      EXPECT_TRUE(lit(screen, pixelOf(variant, 48.0 + 192.0 * slot, 40.0))) << name;
    }
    expectAllInsidePlot(screen, variant);
  }
  // Three points a column in the high variant, one in the low: at x 48 (steep, y 40) the
  // high curve covers rows 259 to 261, the low one row 104 only.
  const GraphicsScreen high = drawn(CurveVariant::high, run, startWindow(run.prediction));
  const int highColumn = pixelOf(CurveVariant::high, 48, 40).first;
  for (int row : {259, 260, 261}) EXPECT_NE(high.pixel(highColumn, row), 0) << row;
  const GraphicsScreen low = drawn(CurveVariant::low, run, startWindow(run.prediction));
  EXPECT_NE(low.pixel(92, 104), 0);
  EXPECT_EQ(low.pixel(92, 103), 0);
  EXPECT_EQ(low.pixel(92, 105), 0);
}

TEST(TideCurve, PointsOfFiveDaysAroundTheWindow) {
  PredictionRun run = curveRun(1, 15, 1995, 5);
  run.days.events[4][2] = TideEvent{9, 30, kNotAvailable};  // never computed with
  const std::vector<CurvePoint> points = curvePoints(run.days, 3, 2);
  ASSERT_EQ(points.size(), 19u);  // days 2 to 6, one event left out
  EXPECT_FLOAT_EQ(points.front().x, 8.0f * (3.0f - 48.0f));  // day F - 1 at 03:00
  EXPECT_FLOAT_EQ(points.front().y, 30.0f);                   // 20 * 3 / S
  EXPECT_FLOAT_EQ(points[4].x, 8.0f * (3.0f - 24.0f));        // day F spans -192 to 0
  EXPECT_FLOAT_EQ(points.back().x, 8.0f * (21.0f + 48.0f));   // day F + 3 at 21:00
}

TEST(TideCurve, ScaleAndHeightLabels) {
  struct Case {
    float maxShown;
    int scale;
    const char* upper;
    const char* middle;
  };
  const Case cases[] = {
      {0.0f, 1, " 4 ", " 2 "},  {4.0f, 1, " 4 ", " 2 "},   {4.1f, 2, " 8 ", " 4 "},
      {8.0f, 2, " 8 ", " 4 "},  {8.2f, 4, " 16", " 8 "},   {16.0f, 4, " 16", " 8 "},
      {16.5f, 8, " 32", " 16"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(curveScale(c.maxShown), c.scale) << c.maxShown;
    const PredictionRun run = curveRun(1, 15, 1995, 3, c.maxShown);
    const GraphicsScreen high = drawn(CurveVariant::high, run, startWindow(run.prediction));
    EXPECT_EQ(textOf(high, 10, 3, 3), c.upper) << c.maxShown;
    EXPECT_EQ(textOf(high, 17, 3, 3), c.middle) << c.maxShown;
    EXPECT_EQ(textOf(high, 23, 3, 2), " 0");
    const GraphicsScreen low = drawn(CurveVariant::low, run, startWindow(run.prediction));
    EXPECT_EQ(textOf(low, 7, 3, 3), c.upper) << c.maxShown;
    EXPECT_EQ(textOf(low, 13, 3, 3), c.middle) << c.maxShown;
    EXPECT_EQ(textOf(low, 19, 3, 2), " 0");
  }
}

TEST(TideCurve, TextLayoutOfBothVariants) {
  const PredictionRun run = curveRun(1, 30, 1995, 31);
  // The texts of the whole screen: station, year, month and day labels, unit and height
  // labels, and the help line at the bottom.
  const GraphicsScreen high = drawn(CurveVariant::high, run, startWindow(run.prediction));
  EXPECT_EQ(screenRows(high, 1, 30), R"(



                             SEATTLE
  1995
 January        30                      31                       1

  ft

   4






   2





   0






  Use cursor keys to scroll, SHIFT/PRTSCR to print screen. Press <R> to return.
)");
  const GraphicsScreen low = drawn(CurveVariant::low, run, startWindow(run.prediction));
  EXPECT_EQ(screenRows(low, 1, 25), R"(
                             SEATTLE
  1995
 January        30                      31                       1

  ft

   4





   2





   0





  Use cursor keys to scroll, SHIFT/PRTSCR to print screen. Press <R> to return.
)");
}

TEST(TideCurve, WindowStepsAndLimits) {
  const std::string right = extendedKey(keycode::right);
  const std::string left = extendedKey(keycode::left);
  struct Case {
    int year;
    std::array<int, 3> lastLabels;
  };
  // 31 days from 30 January: the last requested day (1 March, or 29 February in a leap
  // year) reaches the right slot after 28 steps, and the window stops there.
  for (const Case& c : {Case{1995, {27, 28, 1}}, Case{1996, {27, 28, 29}}}) {
    const PredictionRun run = curveRun(1, 30, c.year, 31);
    CurveWindow window = startWindow(run.prediction);
    EXPECT_EQ(dayLabels(window), (std::array<int, 3>{30, 31, 1}));
    EXPECT_EQ(applyCurveKey(window, left, 31), CurveKeyAction::ignore) << "left at the start date";
    EXPECT_EQ(window.firstDay, 2);
    for (int step = 0; step < 28; ++step) ASSERT_EQ(applyCurveKey(window, right, 31), CurveKeyAction::redraw) << step;
    EXPECT_EQ(window.firstDay, 30);
    EXPECT_EQ(window.month, 2);
    EXPECT_EQ(window.dayOfMonth, 27);
    EXPECT_EQ(dayLabels(window), c.lastLabels) << c.year;
    EXPECT_EQ(applyCurveKey(window, right, 31), CurveKeyAction::ignore) << "right at the last day";
    EXPECT_EQ(window.firstDay, 30);
    for (int step = 0; step < 28; ++step) ASSERT_EQ(applyCurveKey(window, left, 31), CurveKeyAction::redraw);
    EXPECT_EQ(window.month, 1);
    EXPECT_EQ(window.dayOfMonth, 30);
  }
  // Across the year's end and back.
  PredictionRun run = curveRun(12, 31, 1995, 5);
  CurveWindow window = startWindow(run.prediction);
  EXPECT_EQ(applyCurveKey(window, right, 5), CurveKeyAction::redraw);
  EXPECT_EQ((std::array<int, 3>{window.dayOfMonth, window.month, window.year}), (std::array<int, 3>{1, 1, 1996}));
  EXPECT_EQ(applyCurveKey(window, left, 5), CurveKeyAction::redraw);
  EXPECT_EQ((std::array<int, 3>{window.dayOfMonth, window.month, window.year}), (std::array<int, 3>{31, 12, 1995}));
  // Other keys do nothing; R leaves in either case.
  EXPECT_EQ(applyCurveKey(window, extendedKey(keycode::up), 5), CurveKeyAction::ignore);
  EXPECT_EQ(applyCurveKey(window, "x", 5), CurveKeyAction::ignore);
  EXPECT_EQ(applyCurveKey(window, "r", 5), CurveKeyAction::leave);
  EXPECT_EQ(applyCurveKey(window, "R", 5), CurveKeyAction::leave);
}

TEST(TideCurve, OneRequestedDayShowsThreeDaysAndCannotScroll) {
  const PredictionRun run = curveRun(6, 30, 1995, 1);
  CurveWindow window = startWindow(run.prediction);
  EXPECT_EQ(applyCurveKey(window, extendedKey(keycode::right), 1), CurveKeyAction::ignore);
  EXPECT_EQ(applyCurveKey(window, extendedKey(keycode::left), 1), CurveKeyAction::ignore);
  EXPECT_EQ(dayLabels(window), (std::array<int, 3>{30, 1, 2}));
  const GraphicsScreen screen = drawn(CurveVariant::high, run, window);
  EXPECT_TRUE(lit(screen, pixelOf(CurveVariant::high, 384 + 8 * 15, 60))) << "the third slot has its curve";
}

TEST(TideCurve, NegativeHeightsBelowZeroAndClippingAtTheTop) {
  const std::vector<TideEvent> tall = {{3, 0, 5.5f}, {9, 0, -0.8f}, {15, 0, 5.5f}, {21, 0, -0.8f}};
  const PredictionRun run = curveRun(1, 15, 1995, 3, 4.0f, tall);  // S = 1: 5.5 is above the top
  for (CurveVariant variant : {CurveVariant::high, CurveVariant::low}) {
    const GraphicsScreen screen = drawn(variant, run, startWindow(run.prediction));
    const auto low = pixelOf(variant, 72, -16);  // 09:00 of the first slot
    EXPECT_TRUE(lit(screen, low));
    EXPECT_GT(low.second, pixelOf(variant, 72, 0).second) << "below the zero line";
    // The crests are cut at the top edge: the curve meets the frame's top row and stops.
    expectAllInsidePlot(screen, variant);
    const CurveLayout& l = curveLayout(variant);
    const int crest = pixelOf(variant, 24, 0).first;
    for (int y = l.plotTop + 2; y < l.plotTop + 6; ++y) EXPECT_EQ(screen.pixel(crest, y), 0) << y;
  }
}

TEST(TideCurve, RefusalWhenTheTableShowedMissingData) {
  PredictionRun run = curveRun(1, 15, 1995, 3);
  run.missingDataShown = true;
  ScriptedFrontEnd frontEnd;
  frontEnd.setCells(30, 80);
  frontEnd.keys("Rx\r");
  Console console(frontEnd);
  showTideCurve(console, run);
  EXPECT_EQ(frontEnd.keysLeft(), 0u) << "waits for ENTER, ignoring other keys";
  ASSERT_EQ(frontEnd.snapshots().size(), 3u);
  const Snapshot& shown = frontEnd.last();
  EXPECT_EQ(shown.mode, ScreenMode::text);
  EXPECT_EQ(shown.rows(1, 25), R"(



         A graphic display is not possible because of insufficient data.
                 Press <ENTER> to return to previous display.
)");
}

TEST(TideCurve, EachShowingTriesTheHighModeFirst) {
  PredictionRun run = curveRun(1, 15, 1995, 5);
  ScriptedFrontEnd frontEnd;  // 80 x 25: the 640 x 480 mode cannot be shown
  Console console(frontEnd);
  frontEnd.keys("R");
  showTideCurve(console, run);
  ASSERT_EQ(frontEnd.snapshots().size(), 1u);
  EXPECT_EQ(frontEnd.last().mode, ScreenMode::graphicsLow);
  EXPECT_EQ(textOf(frontEnd.last().graphics, 25, 3, 9), "Use curso");
  EXPECT_EQ(console.mode(), ScreenMode::text) << "back in text mode after R";
  EXPECT_EQ(console.foreground(), 15);
  EXPECT_EQ(console.background(), 0);

  frontEnd.setCells(30, 80);  // now it fits
  frontEnd.keys("R");
  showTideCurve(console, run);
  ASSERT_EQ(frontEnd.snapshots().size(), 2u);
  EXPECT_EQ(frontEnd.last().mode, ScreenMode::graphicsHigh);
  EXPECT_EQ(textOf(frontEnd.last().graphics, 30, 3, 9), "Use curso");
}

TEST(TideCurve, ArrowsRedrawTheWholePictureAndOthersDoNothing) {
  PredictionRun run = curveRun(1, 30, 1995, 6);
  for (int d = 1; d <= 9; ++d) run.days.events[static_cast<std::size_t>(d)][1].height = 0.4f * static_cast<float>(d);
  ScriptedFrontEnd frontEnd;
  frontEnd.setCells(30, 80);
  frontEnd.key(extendedKey(keycode::right));
  frontEnd.key(extendedKey(keycode::right));
  frontEnd.key("x");
  frontEnd.key(extendedKey(keycode::left));
  frontEnd.key("r");
  Console console(frontEnd);
  showTideCurve(console, run);
  const std::vector<Snapshot>& shots = frontEnd.snapshots();
  ASSERT_EQ(shots.size(), 5u);
  CurveWindow window = startWindow(run.prediction);
  const int expectedFirstDays[] = {2, 3, 4, 4, 3};
  for (std::size_t i = 0; i < shots.size(); ++i) {
    window.firstDay = expectedFirstDays[i];
    window.dayOfMonth = 30 + expectedFirstDays[i] - 2;
    window.month = 1;
    if (window.dayOfMonth > 31) {
      window.dayOfMonth -= 31;
      window.month = 2;
    }
    const GraphicsScreen expected = drawn(CurveVariant::high, run, window);
    EXPECT_TRUE(shots[i].graphics.pixels == expected.pixels) << "picture " << i << " is a fresh drawing";
    EXPECT_TRUE(shots[i].graphics.cellText == expected.cellText) << "texts " << i;
  }
  EXPECT_EQ(textOf(shots[2].graphics, 6, 2, 8), "February");
  EXPECT_EQ(textOf(shots[2].graphics, 6, 17, 2), " 1");
}

}  // namespace
}  // namespace zorval
