#include <array>

#include "tests/fuzz/checks.h"

namespace zorval::fuzz {

void failCheck(std::string_view what, const char* file, int line) {
  throw CheckFailed(std::string(file) + ":" + std::to_string(line) + ": " + std::string(what));
}

std::string withoutQuotes(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != '"') out += c;
  return out;
}

std::uint8_t ByteSource::byte() { return next_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[next_++]) : 0; }

std::uint16_t ByteSource::word() {
  const std::uint16_t low = byte();
  return static_cast<std::uint16_t>(low | (byte() << 8));
}

std::uint32_t ByteSource::dword() {
  const std::uint32_t low = word();
  return low | (static_cast<std::uint32_t>(word()) << 16);
}

int ByteSource::inRange(int low, int high) {
  const auto span = static_cast<std::uint32_t>(high - low) + 1;
  return low + static_cast<int>(dword() % span);
}

std::string ByteSource::text(std::size_t maxLength, std::string_view excluded) {
  const std::size_t length = byte() % (maxLength + 1);
  std::string out;
  for (std::size_t k = 0; k < length && !empty(); ++k) {
    const char c = static_cast<char>(byte());
    if (excluded.find(c) == std::string_view::npos) out += c;
  }
  return out;
}

namespace {
constexpr std::array kTargets{
    Target{"item_reader", checkItemReader},
    Target{"history", checkHistory},
    Target{"substation_list", checkSubstationList},
    Target{"notes", checkNotes},
    Target{"harmonic_constants", checkHarmonicConstants},
    Target{"prediction_file", checkPredictionFile},
    Target{"input_line", checkInputLine},
    Target{"format", checkFormat},
    Target{"stored_display", checkStoredDisplay},
    Target{"tides_constants", checkTidesConstants},
    Target{"tides_table", checkTidesTable},
    Target{"station_file", checkStationFile},
    Target{"observations", checkObservations},
#ifdef ZORVAL_FUZZ_ROUTES
    Target{"routes", checkRoutes},
#endif
};
}  // namespace

std::span<const Target> targets() { return kTargets; }

const Target* findTarget(std::string_view name) {
  for (const Target& target : kTargets)
    if (name == target.name) return &target;
  return nullptr;
}

}  // namespace zorval::fuzz
