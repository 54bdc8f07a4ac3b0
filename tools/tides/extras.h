// The interface between zorval-tides and its extras library, which holds what needs the
// shared C++ runtime: local times from the system's time zone database and iCalendar
// output. zorval-tides carries its own copy of the C++ runtime (a shorter start-up) and
// loads the extras only when a request needs them, so nothing of C++ crosses this line:
// plain C types only, and every text the library returns is freed by zorval_extras_free.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZORVAL_EXTRAS_INTERFACE 1

// One calendar event.
struct ZorvalIcsEvent {
  long long utcSeconds;     // start, seconds since 1970-01-01 00:00 UTC
  const char* uid;          // stable across runs
  const char* summary;      // UTF-8
  const char* description;  // UTF-8
};

// The interface version the library was built with: ZORVAL_EXTRAS_INTERFACE.
int zorval_extras_interface(void);

// The UTC offsets (seconds east of UTC) in force in the IANA zone at each instant, with
// daylight saving time. Returns 0, or -1 with a one-line message in error (an unknown zone,
// a database that cannot be read).
int zorval_extras_zone_offsets(const char* zone, const long long* utcSeconds, int count,
                               int* offsetSeconds, char* error, size_t errorSize);

// An iCalendar (RFC 5545) document: one VEVENT an event, times in UTC. Returns a text to
// be freed with zorval_extras_free, or a null pointer with a one-line message in error.
char* zorval_extras_calendar(const char* calendarName, const struct ZorvalIcsEvent* events, int count,
                             long long stampUtcSeconds, char* error, size_t errorSize);

void zorval_extras_free(char* text);

#ifdef __cplusplus
}
#endif
