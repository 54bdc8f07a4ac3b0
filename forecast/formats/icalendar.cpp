/*
 * Builds an iCalendar document with libical and returns it as a string. calendarText makes one
 * VCALENDAR component, hangs a VEVENT on it for each entry, then serialises the tree. Ownership
 * runs down the tree, so freeing the calendar frees what was added to it.
 */
#include "forecast/formats/icalendar.h"

#include <libical/ical.h>

#include <memory>

#include "catalogue/failure.h"

namespace zorval::tides {
namespace {

// The 0 asks for a date with a time, not a whole-day date.
icaltimetype utcTime(long long seconds) {
  return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, icaltimezone_get_utc_timezone());
}

struct FreeComponent {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

}  // namespace

std::string calendarText(const std::string& name, const std::vector<CalendarEvent>& events, long long stampUtcSeconds) {
  const std::unique_ptr<icalcomponent, FreeComponent> calendar(
      icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"),
                          icalproperty_new_prodid("-//ZORVAL//zorval-tides//EN"), icalproperty_new_calscale("GREGORIAN"),
                          nullptr));
  if (!calendar) throw Failure("the calendar cannot be made");
  icalcomponent_add_property(calendar.get(), icalproperty_new_name(name.c_str()));
  icalproperty* wrName = icalproperty_new_x(name.c_str());
  // icalproperty_new_x sets only the value, so the property's name has to be set separately.
  icalproperty_set_x_name(wrName, "X-WR-CALNAME");
  icalcomponent_add_property(calendar.get(), wrName);

  const icaltimetype stamp = utcTime(stampUtcSeconds);
  for (const CalendarEvent& e : events) {
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(e.uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, icalproperty_new_dtstart(utcTime(e.utcSeconds)));
    // An end at or before the start is left out, and the event is then a single instant.
    if (e.endUtcSeconds > e.utcSeconds) icalcomponent_add_property(event, icalproperty_new_dtend(utcTime(e.endUtcSeconds)));
    icalcomponent_add_property(event, icalproperty_new_summary(e.summary.c_str()));
    icalcomponent_add_property(event, icalproperty_new_description(e.description.c_str()));
    // Transparent events do not mark the time as busy.
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    icalcomponent_add_component(calendar.get(), event);
  }
  // The _r form returns a buffer the caller owns, hence the free after the copy.
  char* text = icalcomponent_as_ical_string_r(calendar.get());
  if (text == nullptr) throw Failure("the calendar cannot be written");
  std::string out(text);
  icalmemory_free_buffer(text);
  return out;
}

}  // namespace zorval::tides
