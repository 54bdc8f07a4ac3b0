// iCalendar (RFC 5545) documents, written with libical.
#pragma once

#include <string>
#include <vector>

namespace zorval::tides {

// One calendar event.
struct CalendarEvent {
  long long utcSeconds = 0;  // start, seconds since 1970-01-01 00:00 UTC
  long long endUtcSeconds = 0;  // end, when after the start (a stretch of time); else none
  std::string uid;           // stable across runs
  std::string summary;       // UTF-8
  std::string description;   // UTF-8
};

// A calendar named `name`: one VEVENT an event, times in UTC, stamped at stampUtcSeconds.
// Throws Failure.
std::string calendarText(const std::string& name, const std::vector<CalendarEvent>& events, long long stampUtcSeconds);

}  // namespace zorval::tides
