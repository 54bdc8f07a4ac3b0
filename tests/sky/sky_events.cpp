// Prints the sun and moon events of one place over some days, one "kind seconds" line each
// (milliseconds from 1970 UT), for the comparison with an independent
// computation (accuracy.test.mjs) and for counting instructions of a whole year.
//   sky_events LATITUDE LONGITUDE FROM_SECONDS DAYS [sun|moon|both|phases]
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sky/sky.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: sky_events LATITUDE LONGITUDE FROM_SECONDS DAYS [sun|moon|both|phases]\n");
    return 2;
  }
  using namespace zorval::sky;
  const Place place{std::strtod(argv[1], nullptr), std::strtod(argv[2], nullptr), 0.0};
  const double from = std::strtod(argv[3], nullptr);
  const double to = from + std::strtod(argv[4], nullptr) * 86400.0;
  Bodies bodies = Bodies::both;
  if (argc > 5 && std::string_view(argv[5]) == "sun") {
    bodies = Bodies::sun;
  } else if (argc > 5 && std::string_view(argv[5]) == "moon") {
    bodies = Bodies::moon;
  }
  if (argc > 5 && std::string_view(argv[5]) == "phases") {
    // The principal moon phases instead ("new-moon 1799..."); the place is not used.
    std::vector<PhaseEvent> phases;
    const int status = findMoonPhases(from, to, phases);
    if (status != kOk) {
      std::fprintf(stderr, "sky_events: %.*s\n", static_cast<int>(statusText(status).size()), statusText(status).data());
      return 1;
    }
    for (const PhaseEvent& e : phases) {
      std::string name(principalPhaseName(e.phase));
      for (char& c : name) c = c == ' ' ? '-' : c;
      std::printf("%s %lld\n", name.c_str(), static_cast<long long>(std::llround(e.utcSeconds * 1000.0)));
    }
    return 0;
  }
  std::vector<Event> events;
  const int status = findEvents(place, from, to, bodies, events);
  if (status != kOk) {
    std::fprintf(stderr, "sky_events: %.*s\n", static_cast<int>(statusText(status).size()),
                 statusText(status).data());
    return 1;
  }
  std::string text;
  text.reserve(events.size() * 32);
  for (const Event& e : events) {
    text += eventName(e.kind);
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number,
                                   static_cast<long long>(std::llround(e.utcSeconds * 1000.0))).ptr;
    text += ' ';
    text.append(number, end);
    text += '\n';
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
