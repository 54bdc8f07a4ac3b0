// Prints the current events of station files over some days, for the comparison with an
// independent computation (currents-accuracy.test.mjs) and for counting the instructions of a
// year (bench/currents-instructions). One line a station:
//   STATION_ID then, for each event, " KIND MILLISECONDS VELOCITY" (KIND one of sbf mf sbe me
//   nf ne: slack before flood, max flood, slack before ebb, max ebb, min flood, min ebb; velocity
//   in knots, flood positive, to 1e-6)
// A subordinate is predicted from its reference's file beside it (same folder naming rule).
//   current_events FROM_SECONDS DAYS FILE...
// Or the velocity of one reference at steps, one a line (knots, to 1e-6):
//   current_events --velocities FROM_SECONDS STEP_SECONDS COUNT FILE
// Either form may begin with --nodal continuous|year: the node-factor convention in place of the
// station's own (NOAA's stations predict in the yearly one).
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "model/currents.h"
#include "model/station_file.h"

namespace {

using namespace zorval::model;

const char* code(CurrentEventKind kind) {
  switch (kind) {
    case CurrentEventKind::slackBeforeFlood: return "sbf";
    case CurrentEventKind::maxFlood: return "mf";
    case CurrentEventKind::slackBeforeEbb: return "sbe";
    case CurrentEventKind::maxEbb: return "me";
    case CurrentEventKind::minFlood: return "nf";
    case CurrentEventKind::minEbb: return "ne";
  }
  return "?";
}

// The file of a reference id beside `file`: stations/<source>/<rest>.json, lower case, '@' as '.'.
std::string referenceFile(const std::string& file, const std::string& id) {
  const std::size_t slash = id.find('/');
  std::string rest = id.substr(slash + 1);
  for (char& c : rest) c = c == '@' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t folder = file.rfind('/');
  return (folder == std::string::npos ? std::string() : file.substr(0, folder + 1)) + rest + ".json";
}

std::optional<NodalConvention> nodal;  // --nodal, when given

bool model(const std::string& file, CurrentModel& out) {
  const StationRead read = readStationFile(file);
  if (!read.station) {
    std::fprintf(stderr, "current_events: %s\n", read.error.c_str());
    return false;
  }
  const CurrentModelRead m = currentModel(*read.station);
  if (!m.model) {
    std::fprintf(stderr, "current_events: %s\n", m.error.c_str());
    return false;
  }
  out = *m.model;
  if (nodal) out.harmonics.nodal = *nodal;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--nodal") {
    const std::string name = argv[2];
    if (name != "continuous" && name != "year") {
      std::fprintf(stderr, "current_events: --nodal takes continuous or year\n");
      return 2;
    }
    nodal = name == "year" ? NodalConvention::year : NodalConvention::continuous;
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: current_events FROM_SECONDS DAYS FILE...\n");
    return 2;
  }
  if (std::string(argv[1]) == "--velocities") {
    CurrentModel m;
    if (argc != 6 || !model(argv[5], m)) return 2;
    const double from = std::strtod(argv[2], nullptr), step = std::strtod(argv[3], nullptr);
    const double to = from + step * (std::strtod(argv[4], nullptr) - 0.5);
    std::string text;
    char item[32];
    for (double v : currentVelocitiesAtSteps(m, from, to, step)) {
      std::snprintf(item, sizeof item, "%.6f\n", v);
      text += item;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  const double from = std::strtod(argv[1], nullptr);
  const double to = from + std::strtod(argv[2], nullptr) * 86400.0;
  int status = 0;
  for (int k = 3; k < argc; ++k) {
    const std::string file = argv[k];
    const StationRead read = readStationFile(file);
    if (!read.station || !read.station->current) {
      std::fprintf(stderr, "current_events: %s\n", read.station ? (file + ": not a current station").c_str() : read.error.c_str());
      status = 1;
      continue;
    }
    std::vector<CurrentEvent> events;
    CurrentModel m;
    if (const auto& offsets = read.station->current->offsets) {
      if (!model(referenceFile(file, offsets->reference), m)) {
        status = 1;
        continue;
      }
      events = subordinateCurrentEvents(m, *offsets, setDirections(*read.station->current), from, to);
    } else {
      if (!model(file, m)) {
        status = 1;
        continue;
      }
      events = findCurrentEvents(m, from, to);
    }
    std::string line = read.station->id;
    char number[32];
    for (const CurrentEvent& e : events) {
      line += ' ';
      line += code(e.kind);
      line += ' ';
      line.append(number, std::to_chars(number, number + sizeof number, std::llround(e.time * 1000.0)).ptr);
      line += ' ';
      line.append(number, std::to_chars(number, number + sizeof number, e.velocity, std::chars_format::fixed, 6).ptr);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return status;
}
