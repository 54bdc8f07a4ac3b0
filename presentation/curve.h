// The tide curve: three days of the prediction on the graphics screen, drawn through the
// high and low waters of the table and joined by half cosine waves, with a dotted grid,
// the day labels and the height scale. The arrows move the window a day at a time.
//
// World coordinates: x from 0 (left edge of the plot) to 576 (right edge), 8 units to the
// hour and 192 to the day; y from -20 (bottom) to 100 (top), upward, 20 units being S
// height units. They are mapped onto the plot area of the variant and clipped to it.
// showTideCurve shows the screen and reads the keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/graphics.h"
#include "presentation/run.h"

namespace zorval {

// --- Variants and their layout ---

enum class CurveVariant {
  high,  // 640 x 480, 16 colours, 80 x 30 cells of 8 x 16
  low,   // 640 x 200, two colours, 80 x 25 cells of 8 x 8 (when the first cannot be set)
};

// Text cells (row, column from 1) and the plot area (screen pixels, corners included).
struct CurveLayout {
  ScreenMode mode;
  int stationRow, stationColumn;
  int yearRow, yearColumn;
  int monthRow, monthColumn;
  int labelRow;                 // day-of-month labels, columns 17, 41, 65
  int unitRow, unitColumn;
  int upperLabelRow;            // 4 x S, column 3
  int middleLabelRow;           // 2 x S, column 3
  int zeroLabelRow;             // "0", column 4
  int helpRow, helpColumn;
  int plotLeft, plotTop, plotRight, plotBottom;
  bool extraMidnightPoints;     // the midnight lines get points between their dots
  bool thickCurve;              // three points per column
  std::uint8_t colour;          // drawing colour of the mode
};
const CurveLayout& curveLayout(CurveVariant variant);

inline constexpr const char* kCurveHelpLine =
    "Use cursor keys to scroll, SHIFT/PRTSCR to print screen. Press <R> to return.";
inline constexpr const char* kCurveRefusalLine1 =
    "A graphic display is not possible because of insufficient data.";
inline constexpr const char* kCurveRefusalLine2 =
    "        Press <ENTER> to return to previous display.";

// --- Drawing in world coordinates ---

// Draws on a graphics screen through the plot area of a layout.
class CurvePlot {
 public:
  CurvePlot(GraphicsScreen& screen, const CurveLayout& layout) : screen_(screen), layout_(layout) {}
  // Plot-area pixel of a world point, halves to even; false when it lies outside the plot
  // area (or is not a finite number).
  bool toPlotPixel(double x, double y, int& px, int& py) const;
  // A point in world coordinates, clipped to the plot area.
  void worldPoint(double x, double y);
  // A point in plot-area pixels (0, 0 at the area's top-left corner), clipped to the area.
  void plotPixel(int px, int py);
  // A rectangle outline and a straight line in plot-area pixels.
  void rectangle(int x0, int y0, int x1, int y1);
  void line(int x0, int y0, int x1, int y1);

 private:
  GraphicsScreen& screen_;
  const CurveLayout& layout_;
};

// --- The picture ---

// Vertical scale S from the largest height shown: 1, 2 above 4, 4 above 8, 8 above 16.
int curveScale(float maxShownHeight);

// One curve point in world coordinates before the shift of 192 (day F spans -192 to 0).
struct CurvePoint {
  float x;
  float y;
};
// The points of days F - 1 to F + 3 in time order. Events with a missing time or height
// are left out.
std::vector<CurvePoint> curvePoints(const DayEvents& days, int firstDay, int scale);

// The window: first shown day F (a dayIndex, 2 = the start date) and its date.
struct CurveWindow {
  int firstDay = 2;
  int dayOfMonth = 1;
  int month = 1;
  int year = 2000;
};
CurveWindow startWindow(const StoredPrediction& request);

// What a key does to the window.
enum class CurveKeyAction {
  ignore,  // not a key of the screen, or an arrow at its limit: nothing is drawn
  redraw,  // the window moved
  leave,   // R
};
CurveKeyAction applyCurveKey(CurveWindow& window, const std::string& key, int dayCount);

// The three day-of-month labels from day F's date (restarting at 1 after the month's end).
std::array<int, 3> dayLabels(const CurveWindow& window);

// Draws the whole picture on a cleared screen of the variant's mode.
void drawCurve(GraphicsScreen& screen, CurveVariant variant, const PredictionRun& run,
               const CurveWindow& window);

// The tide curve, three days at a time. Returns when the user leaves it (or after the
// refusal for missing data or a graphics mode that cannot be set); the table is then
// composed again from its first page.
void showTideCurve(Console& console, PredictionRun& run);

}  // namespace zorval
