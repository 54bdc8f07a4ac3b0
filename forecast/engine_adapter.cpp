#include "forecast/engine_adapter.h"

#include <cmath>
#include <utility>

#include "calendar/calendar.h"
#include "engine/constituents.h"
#include "engine/harmonic_constants.h"
#include "engine/prediction.h"
#include "engine/events.h"
#include "engine/moon_phases.h"

namespace zorval::tides {

struct Predictor::State {
  EngineTables tables;
  HarmonicConstants constants;
};

Predictor::Predictor(std::unique_ptr<State> state) : state_(std::move(state)) {}
Predictor::~Predictor() = default;

namespace {

std::string problemOf(const std::optional<HarmonicConstants>& constants, const ConstantsReadFailure& failure) {
  if (!constants) return "its header cannot be read";
  if (failure.slot == 0 || failure.slot > kSlotsWithSpeed) return {};
  if (failure.overflow) return "line " + std::to_string(failure.slot + 1) + " holds a value beyond 16 bits";
  return "it ends after " + std::to_string(failure.slot - 1) + " constituent lines; a prediction needs " +
         std::to_string(kSlotsWithSpeed);
}

}  // namespace

std::string constantsProblem(const std::string& text) {
  ConstantsReadFailure failure;
  const std::optional<HarmonicConstants> constants = parseHarmonicConstants(text, &failure);
  return problemOf(constants, failure);
}

std::unique_ptr<Predictor> Predictor::fromConstantsText(std::string text, std::string* problem) {
  ConstantsReadFailure failure;
  std::optional<HarmonicConstants> constants = parseHarmonicConstants(std::move(text), &failure);
  std::string refused = problemOf(constants, failure);
  if (!refused.empty()) {
    if (problem != nullptr) *problem = std::move(refused);
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->tables = makeEngineTables();
  state->constants = *constants;
  return std::unique_ptr<Predictor>(new Predictor(std::move(state)));
}

Window Predictor::predictWindow(int year, int month, int day, int dayCount, bool metres,
                                const StationCorrections& corrections) {

  const auto startYear = static_cast<std::int16_t>(year);
  PredictionSpan span{static_cast<std::int16_t>(month), static_cast<std::int16_t>(day), startYear,
                      static_cast<std::int16_t>(dayCount), metres ? HeightUnit::metres : HeightUnit::feet};
  NoProgress quiet;
  const Prediction prediction =
      predict(state_->tables, span, monthLengthsForStartYear(startYear), state_->constants, corrections, quiet);

  Window window;
  window.baseJulianDay = prediction.baseJulianDay;
  const std::vector<DaySpan> days = splitDays(prediction.events);
  window.events.reserve(static_cast<std::size_t>(prediction.events.eventCount));
  for (std::size_t d = 0; d < days.size(); ++d) {
    for (int i = days[d].first; i <= days[d].last; ++i) {
      const TideEvent& event = prediction.events.events[static_cast<std::size_t>(i)];
      const RawEvent& raw = prediction.raw.events[static_cast<std::size_t>(i)];
      WindowEvent out;
      out.dayIndex = static_cast<int>(d) + 1;
      out.hour = event.hour;
      out.minute = event.minute;
      out.timeMissing = raw.timeMissing;
      out.heightMissing = isHeightMissing(event);
      out.heightTenths = out.heightMissing ? 0 : static_cast<int>(std::lround(event.height * 10.0f));
      out.kind = raw.kind == ExtremeKind::high ? Extreme::high : Extreme::low;
      window.events.push_back(out);
    }
  }
  return window;
}

std::array<double, 12> moonPhaseInstants(double baseJulianDay) {
  MoonPhaseTable table;
  computePhaseInstants(baseJulianDay, table);
  std::array<double, 12> instants{};
  for (int lunation = 1; lunation <= kLunations; ++lunation) {
    for (int phase = 1; phase <= kPhases; ++phase) {
      instants[static_cast<std::size_t>((lunation - 1) * kPhases + phase - 1)] =
          table.phaseInstant[static_cast<std::size_t>(lunation)][static_cast<std::size_t>(phase)];
    }
  }
  return instants;
}

int moonPhaseDay(double instant, double baseJulianDay, int timeZoneHundredths) {
  return phaseDayOf(instant, baseJulianDay, static_cast<float>(timeZoneHundredths) / 100.0f);
}

}  // namespace zorval::tides
