// The forms of zorval-tides' answers for a current station: its slacks, maxima and minima as
// text, CSV, JSON and iCalendar, its speed and direction at steps, and its state at an instant,
// from plain records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/currents.h"
#include "forecast/formats/output.h"
#include "forecast/formats/time_text.h"  // appendIsoTime

namespace zorval::tides {

// The unit speeds are shown in.
enum class SpeedUnit { knots, metresPerSecond };


// "kn" or "m/s".
const char* speedUnitText(SpeedUnit unit);
// A speed (knots) in the unit, rounded to `decimals`, as text ("2.3", "1.19").
std::string speedText(double knots, SpeedUnit unit, int decimals);

// What a current's outputs say of the station.
struct CurrentHeading {
  std::string name;
  std::string id;              // "noaa/ACT6651"
  std::string referenceId;     // a subordinate's reference ("noaa/ACT1616"); empty for a reference
  double latitude = 0.0, longitude = 0.0;
  std::string times;           // how times are shown ("UTC", "local time of America/New_York ...")
  std::optional<double> floodDirection, ebbDirection;  // degrees true
  std::string source;          // the data's source and licence
  std::optional<double> distanceKm;  // from the position asked for, when found by --near
  model::NodalConvention nodal = model::NodalConvention::continuous;  // of the sum predicted
};

// A current's events over a range of days.
struct CurrentPrediction {
  CurrentHeading heading;
  std::string from, to;        // the range in the shown times ("2027-01-01T00:00-05:00")
  SpeedUnit unit = SpeedUnit::knots;
  std::vector<model::CurrentEvent> events;
  std::vector<int> offsets;    // minutes east of UTC of each event's shown time
  long long stampUtcSeconds = 0;  // when the prediction is made (the calendar's stamp)
  std::string filters;         // what the filters keep, for a calendar's name ("slack water")
};

// The velocity at even steps.
struct CurrentSamples {
  CurrentHeading heading;
  SpeedUnit unit = SpeedUnit::knots;
  double firstUtcSeconds = 0.0;
  double stepSeconds = 0.0;
  std::vector<double> velocities;  // knots along the flood axis, flood positive
  std::vector<int> offsets;        // minutes east of UTC of each step's shown time
};

// The current at one instant, and the next slack.
struct CurrentState {
  CurrentHeading heading;
  SpeedUnit unit = SpeedUnit::knots;
  double utcSeconds = 0.0;
  int offset = 0;                              // minutes east of UTC of its shown time
  double velocity = 0.0;                       // knots, flood positive
  std::optional<model::CurrentEvent> nextSlack;  // none within the search's reach
  int nextSlackOffset = 0;
};

// The kinds `--only` keeps.
enum class CurrentOnly { all, slack, max };

// True when `only` keeps an event of this kind (slack: both slacks; max: maxima and minima).
bool keeps(CurrentOnly only, model::CurrentEventKind kind);

// The type as CSV and JSON write it: "slack before flood", "max flood", ... "min ebb".
const char* currentTypeName(model::CurrentEventKind kind);
// The event as the text and the calendar name it: "Slack, flood begins", "Max flood 2.3 kn 37°".
std::string currentEventTitle(const model::CurrentEvent& event, SpeedUnit unit);

std::string currentPredictionText(const CurrentPrediction& prediction, Format format);
// CSV columns time,speed,unit,direction,state; JSON; text. (No calendar: Failure.)
std::string currentSamplesText(const CurrentSamples& samples, Format format);
// "Flooding 1.3 kn 37°", the next slack and the minutes to it; text, CSV (one row, columns
// time,state,speed,unit,direction,next_slack,next_slack_type,minutes_to_slack) or JSON.
std::string currentStateText(const CurrentState& state, Format format);

}  // namespace zorval::tides
