// zorval-tides' one door to the prediction engine and the moon phases: a window of 1 to 31
// days predicted exactly as the interactive program predicts it, in plain values.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/corrections.h"

namespace zorval::tides {

inline constexpr int kWindowDays = 31;  // the longest prediction of the engine

enum class Extreme { low, high };

// One event of a window's event list, with the day the table puts it on.
struct WindowEvent {
  int dayIndex = 0;  // 1 is the day before the window's first day, 2 its first day
  int hour = 0;
  int minute = 0;
  bool timeMissing = false;
  int heightTenths = 0;  // tenths of the unit asked for
  bool heightMissing = false;
  Extreme kind = Extreme::low;
};

struct Window {
  double baseJulianDay = 0.0;        // 0 h of the day before the first day
  std::vector<WindowEvent> events;   // every event of the window, in time order
};

// Why a constants file's text cannot be predicted from ("its header cannot be read"), or
// nothing. Refused: a header that cannot be read, as the interactive program refuses it, and a
// text that does not give both items of each constituent with a speed (lines 2 to 103): a
// truncated or damaged file would predict a curve from a part of the constituents, or from
// none, without a word.
std::string constantsProblem(const std::string& text);

// A reference station's constants with the engine's tables, ready to predict windows.
class Predictor {
 public:
  // Nothing, and the problem in *problem, for a text constantsProblem refuses.
  static std::unique_ptr<Predictor> fromConstantsText(std::string text, std::string* problem = nullptr);
  ~Predictor();

  // The window of dayCount (1 to 31) days from year-month-day, for the subordinate station of
  // these corrections (the engine's own; their time zone is not used).
  Window predictWindow(int year, int month, int day, int dayCount, bool metres, const StationCorrections& corrections);

 private:
  struct State;
  explicit Predictor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The instants (Julian days) of the twelve principal moon phases from the last mean new moon
// at or before baseJulianDay, in time order: new moon, first quarter, full moon, third
// quarter, three times.
std::array<double, 12> moonPhaseInstants(double baseJulianDay);

// The day (1 is the day before the window's first day) on which a phase falls in the
// station's standard time, as the table marks it.
int moonPhaseDay(double instant, double baseJulianDay, int timeZoneHundredths);

}  // namespace zorval::tides
