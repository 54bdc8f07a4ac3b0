// The extras library of zorval-tides: local times through the date library's tz.h on the
// system's zoneinfo, and iCalendar documents through libical. Every entry point catches
// everything: no exception leaves the library.
#include "tools/tides/extras.h"

#include <libical/ical.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include <date/tz.h>

namespace {

void setError(char* error, size_t size, const std::string& message) {
  if (error == nullptr || size == 0) return;
  std::snprintf(error, size, "%s", message.c_str());
}

}  // namespace

extern "C" int zorval_extras_interface(void) { return ZORVAL_EXTRAS_INTERFACE; }

extern "C" int zorval_extras_zone_offsets(const char* zone, const long long* utcSeconds, int count,
                                          int* offsetSeconds, char* error, size_t errorSize) {
  try {
    const date::time_zone* tz = date::locate_zone(zone);
    for (int i = 0; i < count; ++i) {
      const date::sys_seconds instant{std::chrono::seconds{utcSeconds[i]}};
      offsetSeconds[i] = static_cast<int>(tz->get_info(instant).offset.count());
    }
    return 0;
  } catch (const std::exception& e) {
    setError(error, errorSize, std::string("time zone ") + zone + ": " + e.what());
  } catch (...) {
    setError(error, errorSize, std::string("time zone ") + zone + " cannot be used");
  }
  return -1;
}

namespace {

icaltimetype utcTime(long long seconds) {
  return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, icaltimezone_get_utc_timezone());
}

}  // namespace

extern "C" char* zorval_extras_calendar(const char* calendarName, const ZorvalIcsEvent* events, int count,
                                        long long stampUtcSeconds, char* error, size_t errorSize) {
  icalcomponent* calendar = nullptr;
  try {
    calendar = icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"),
                                   icalproperty_new_prodid("-//ZORVAL//zorval-tides//EN"),
                                   icalproperty_new_calscale("GREGORIAN"), nullptr);
    if (calendar == nullptr) throw std::runtime_error("the calendar cannot be made");
    icalcomponent_add_property(calendar, icalproperty_new_name(calendarName));
    icalproperty* wrName = icalproperty_new_x(calendarName);
    icalproperty_set_x_name(wrName, "X-WR-CALNAME");
    icalcomponent_add_property(calendar, wrName);

    const icaltimetype stamp = utcTime(stampUtcSeconds);
    for (int i = 0; i < count; ++i) {
      const ZorvalIcsEvent& e = events[i];
      icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
      icalcomponent_add_property(event, icalproperty_new_uid(e.uid));
      icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
      icalcomponent_add_property(event, icalproperty_new_dtstart(utcTime(e.utcSeconds)));
      icalcomponent_add_property(event, icalproperty_new_summary(e.summary));
      icalcomponent_add_property(event, icalproperty_new_description(e.description));
      icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
      icalcomponent_add_component(calendar, event);
    }
    char* text = icalcomponent_as_ical_string_r(calendar);
    icalcomponent_free(calendar);
    calendar = nullptr;
    if (text == nullptr) throw std::runtime_error("the calendar cannot be written");
    return text;
  } catch (const std::exception& e) {
    setError(error, errorSize, e.what());
  } catch (...) {
    setError(error, errorSize, "the calendar cannot be made");
  }
  if (calendar != nullptr) icalcomponent_free(calendar);
  return nullptr;
}

extern "C" void zorval_extras_free(char* text) { icalmemory_free_buffer(text); }
