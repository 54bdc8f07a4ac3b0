// The tide curve; see curve.h.
#include "presentation/curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "calendar/calendar.h"
#include "console/console.h"
#include "console/format.h"

namespace zorval {

namespace {

// World coordinates of the plot area.
constexpr double kWorldLeft = 0.0;
constexpr double kWorldRight = 576.0;
constexpr double kWorldBottom = -20.0;
constexpr double kWorldTop = 100.0;
constexpr float kUnitsPerHour = 8.0f;
constexpr float kUnitsPerDay = 192.0f;   // 24 hours
constexpr float kUnitsPerScale = 20.0f;  // y units for S height units
constexpr float kPi = 3.141592654f;      // as the curve has always been drawn

// Columns of the three day labels.
constexpr std::array<int, 3> kLabelColumns = {17, 41, 65};

constexpr CurveLayout kHighLayout{
    ScreenMode::graphicsHigh,
    4, 30,   // station name
    5, 2,    // year
    6, 2,    // month name
    6,       // day labels
    8, 3,    // unit
    10, 17, 23,
    30, 3,   // help line
    40, 100, 630, 420,
    true, true, 15,
};

constexpr CurveLayout kLowLayout{
    ScreenMode::graphicsLow,
    1, 30,
    2, 2,
    3, 2,
    3,
    5, 3,
    7, 13, 19,
    25, 3,
    44, 30, 620, 178,
    false, false, 1,
};


// "a blank, then the digits" of a non-negative number.
std::string blankThenDigits(int value) { return " " + std::to_string(value); }

void drawTexts(GraphicsScreen& screen, const CurveLayout& layout, const PredictionRun& run,
               const CurveWindow& window, int scale) {
  const MonthNameTable names = makeMonthNames();
  screen.putText(layout.stationRow, layout.stationColumn, run.prediction.stationName);
  screen.putText(layout.yearRow, layout.yearColumn, blankThenDigits(window.year));
  screen.putText(layout.monthRow, layout.monthColumn,
                 std::string(names[static_cast<std::size_t>(window.month)]));
  const std::array<int, 3> labels = dayLabels(window);
  for (std::size_t slot = 0; slot < labels.size(); ++slot) {
    const FormatItem items[] = {static_cast<std::int32_t>(labels[slot])};
    screen.putText(layout.labelRow, kLabelColumns[slot], formatUsing("##", items));
  }
  screen.putText(layout.unitRow, layout.unitColumn, run.prediction.unitText);
  screen.putText(layout.upperLabelRow, 3, blankThenDigits(4 * scale));
  screen.putText(layout.middleLabelRow, 3, blankThenDigits(2 * scale));
  screen.putText(layout.zeroLabelRow, 4, "0");
  screen.putText(layout.helpRow, layout.helpColumn, kCurveHelpLine);
}

void drawFrame(CurvePlot& plot, CurveVariant variant) {
  if (variant == CurveVariant::high) {
    plot.rectangle(0, 0, 590, 320);
    plot.rectangle(1, 1, 589, 319);
  } else {
    plot.rectangle(0, 0, 576, 148);
    plot.line(575, 1, 575, 148);
    plot.line(1, 1, 1, 148);
  }
}

void drawGrid(CurvePlot& plot, const CurveLayout& layout) {
  // Midnight lines: three dots wide, every 4 units; the high variant fills in between.
  for (int x : {192, 384}) {
    for (int y = -20; y <= 100; y += 4) {
      plot.worldPoint(x - 1, y);
      plot.worldPoint(x + 1, y);
      plot.worldPoint(x, y);
    }
    if (layout.extraMidnightPoints) {
      for (int y = -18; y <= 98; y += 4) plot.worldPoint(x, y);
    }
  }
  // Noon lines: two dots wide.
  for (int x : {96, 288, 480}) {
    for (int y = -20; y <= 100; y += 4) {
      plot.worldPoint(x, y);
      plot.worldPoint(x + 1, y);
    }
  }
  // Level lines every 20 units, and the zero line two dots wide.
  for (int y : {20, 40, 60, 80}) {
    for (int x = 1; x <= 569; x += 8) plot.worldPoint(x, y);
  }
  for (int x = 1; x <= 569; x += 8) {
    plot.worldPoint(x, 0);
    plot.worldPoint(x + 1, 0);
  }
}

// Joins consecutive points by half cosine waves, one whole x at a time.
void drawCurveLine(CurvePlot& plot, const CurveLayout& layout, const std::vector<CurvePoint>& points) {
  for (std::size_t n = 0; n + 1 < points.size(); ++n) {
    const float x0 = points[n].x;
    const float x1 = points[n + 1].x;
    const float y0 = points[n].y;
    const float y1 = points[n + 1].y;
    const int from = static_cast<int>(roundHalfEven(x0));
    const int to = static_cast<int>(roundHalfEven(x1));
    for (int x = from; x <= to; ++x) {
      // Two events at the same instant: the wave has no width, stay at the first point.
      const float c = (x1 != x0) ? std::cos(kPi * (static_cast<float>(x) - x0) / (x1 - x0)) / 2.0f : 0.5f;
      const float shown = static_cast<float>(x) + kUnitsPerDay;
      plot.worldPoint(shown, (y0 - y1) * c + (y0 + y1) / 2.0f);
      if (layout.thickCurve) {
        plot.worldPoint(shown, (y0 - y1) * c + (y0 + y1 + 0.5f) / 2.0f);
        plot.worldPoint(shown, (y0 - y1) * c + (y0 + y1 - 0.5f) / 2.0f);
      }
    }
  }
}

// The refusal for missing data: two lines on the text screen, then ENTER.
void showRefusal(Console& console) {
  console.setTextMode(0, 0);
  console.setWindow();
  console.setColour(15, 0);
  console.clearScreen();
  console.moveCursor(4, 10);
  console.print(kCurveRefusalLine1);
  console.moveCursor(5, 10);
  console.print(kCurveRefusalLine2);
  while (console.waitKey() != "\r") {
  }
}

// Back to the 80 x 25 text screen, bright white on black.
void backToText(Console& console) {
  console.setTextMode(0, 0);
  console.setWindow();
  console.setColour(15, 0);
  console.clearScreen();
}

}  // namespace

const CurveLayout& curveLayout(CurveVariant variant) {
  return variant == CurveVariant::high ? kHighLayout : kLowLayout;
}

bool CurvePlot::toPlotPixel(double x, double y, int& px, int& py) const {
  const double width = layout_.plotRight - layout_.plotLeft;
  const double height = layout_.plotBottom - layout_.plotTop;
  const double fx = roundHalfEven((x - kWorldLeft) * width / (kWorldRight - kWorldLeft));
  const double fy = roundHalfEven((kWorldTop - y) * height / (kWorldTop - kWorldBottom));
  if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
  if (fx < 0.0 || fx > width || fy < 0.0 || fy > height) return false;
  px = static_cast<int>(fx);
  py = static_cast<int>(fy);
  return true;
}

void CurvePlot::worldPoint(double x, double y) {
  int px = 0;
  int py = 0;
  if (toPlotPixel(x, y, px, py)) plotPixel(px, py);
}

void CurvePlot::plotPixel(int px, int py) {
  if (px < 0 || py < 0 || px > layout_.plotRight - layout_.plotLeft || py > layout_.plotBottom - layout_.plotTop) return;
  screen_.setPixel(layout_.plotLeft + px, layout_.plotTop + py, layout_.colour);
}

void CurvePlot::line(int x0, int y0, int x1, int y1) {
  // Only horizontal and vertical lines are drawn by the curve screen; a general line steps
  // along its longer axis.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
    plotPixel(static_cast<int>(roundHalfEven(x0 + t * (x1 - x0))), static_cast<int>(roundHalfEven(y0 + t * (y1 - y0))));
  }
}

void CurvePlot::rectangle(int x0, int y0, int x1, int y1) {
  line(x0, y0, x1, y0);
  line(x1, y0, x1, y1);
  line(x1, y1, x0, y1);
  line(x0, y1, x0, y0);
}

int curveScale(float maxShownHeight) {
  int scale = 1;
  if (maxShownHeight > 4.0f) scale = 2;
  if (maxShownHeight > 8.0f) scale = 4;
  if (maxShownHeight > 16.0f) scale = 8;
  return scale;
}

std::vector<CurvePoint> curvePoints(const DayEvents& days, int firstDay, int scale) {
  std::vector<CurvePoint> points;
  for (int d = firstDay - 1; d <= firstDay + 3; ++d) {
    if (d < 1 || d > kMaxDays) continue;
    const int count = std::min<int>(days.count[static_cast<std::size_t>(d)], kEventsPerDay);
    for (int k = 1; k <= count; ++k) {
      const TideEvent& event = days.events[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)];
      if (isTimeMissing(event) || isHeightMissing(event)) continue;
      const float hours = static_cast<float>(event.hour) + static_cast<float>(event.minute) / 60.0f +
                          24.0f * static_cast<float>(d - firstDay - 1);
      points.push_back({kUnitsPerHour * hours, kUnitsPerScale * event.height / static_cast<float>(scale)});
    }
  }
  return points;
}

CurveWindow startWindow(const StoredPrediction& request) {
  CurveWindow window;
  window.firstDay = 2;
  window.dayOfMonth = request.startDay;
  window.month = (request.startMonth >= 1 && request.startMonth <= 12) ? request.startMonth : 1;
  window.year = request.startYear;
  return window;
}

CurveKeyAction applyCurveKey(CurveWindow& window, const std::string& key, int dayCount) {
  if (key == "R" || key == "r") return CurveKeyAction::leave;
  if (key.size() != 2 || key[0] != '\0') return CurveKeyAction::ignore;
  if (key[1] == keycode::right) {
    if (window.firstDay + 1 > dayCount - 1) return CurveKeyAction::ignore;
    ++window.firstDay;
    ++window.dayOfMonth;
    if (window.dayOfMonth > monthLength(window.month, static_cast<std::int16_t>(window.year))) {
      if (++window.month > 12) {
        window.month = 1;
        ++window.year;
      }
      window.dayOfMonth = 1;
    }
    return CurveKeyAction::redraw;
  }
  if (key[1] == keycode::left) {
    if (window.firstDay - 1 < 2) return CurveKeyAction::ignore;
    --window.firstDay;
    if (--window.dayOfMonth == 0) {
      if (--window.month < 1) {
        window.month = 12;
        --window.year;
      }
      window.dayOfMonth = monthLength(window.month, static_cast<std::int16_t>(window.year));
    }
    return CurveKeyAction::redraw;
  }
  return CurveKeyAction::ignore;
}

std::array<int, 3> dayLabels(const CurveWindow& window) {
  std::array<int, 3> labels{};
  int label = window.dayOfMonth;
  const int length = monthLength(window.month, static_cast<std::int16_t>(window.year));
  for (int& slot : labels) {
    if (label > length) label = 1;
    slot = label;
    ++label;
  }
  return labels;
}

void drawCurve(GraphicsScreen& screen, CurveVariant variant, const PredictionRun& run,
               const CurveWindow& window) {
  const CurveLayout& layout = curveLayout(variant);
  const int scale = curveScale(run.maxShownHeight);
  CurvePlot plot(screen, layout);
  drawTexts(screen, layout, run, window, scale);
  drawFrame(plot, variant);
  drawGrid(plot, layout);
  drawCurveLine(plot, layout, curvePoints(run.days, window.firstDay, scale));
}

void showTideCurve(Console& console, PredictionRun& run) {
  if (run.missingDataShown) {
    showRefusal(console);
    return;
  }
  // Every showing tries the 640 x 480 mode first; a front end that cannot show it gets the
  // 640 x 200 variant.
  CurveVariant variant = CurveVariant::high;
  bool highSet = false;
  {
    highSet = console.setGraphicsMode(ScreenMode::graphicsHigh);
  }
  if (!highSet) {
    variant = CurveVariant::low;
    if (!console.setGraphicsMode(ScreenMode::graphicsLow)) {
      // Not even the small mode fits the display: nothing can be drawn.
      backToText(console);
      return;
    }
  }

  CurveWindow window = startWindow(run.prediction);
  console.clearScreen();
  drawCurve(console.graphics(), variant, run, window);
  for (;;) {
    const CurveKeyAction action = applyCurveKey(window, console.waitKey(), run.prediction.dayCount);
    if (action == CurveKeyAction::leave) break;
    if (action == CurveKeyAction::redraw) {
      console.clearScreen();
      drawCurve(console.graphics(), variant, run, window);
    }
  }
  backToText(console);
}

}  // namespace zorval
