#include "tools/tides/extras_loader.h"

#include <dlfcn.h>

#include <filesystem>

#include "tools/tides/catalogue.h"

namespace zorval::tides {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLibrary = "zorval-tides-extras.so";

struct Extras {
  decltype(&zorval_extras_zone_offsets) zoneOffsets = nullptr;
  decltype(&zorval_extras_calendar) calendar = nullptr;
  decltype(&zorval_extras_free) release = nullptr;
};

// Beside the program (the build tree), or in lib/zorval beside its bin folder (installed).
const Extras& extras() {
  static Extras loaded;
  static bool tried = false;
  if (tried) {
    if (loaded.zoneOffsets == nullptr) throw Failure(std::string("cannot load ") + kLibrary);
    return loaded;
  }
  tried = true;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  std::string problem = "it is not installed beside zorval-tides";
  void* handle = nullptr;
  if (!error) {
    for (const fs::path& candidate : {self.parent_path() / kLibrary,
                                      self.parent_path().parent_path() / "lib" / "zorval" / kLibrary}) {
      if (!fs::exists(candidate, error)) continue;
      handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle != nullptr) break;
      const char* why = ::dlerror();
      problem = why != nullptr ? why : "it cannot be loaded";
    }
  }
  if (handle == nullptr) throw Failure(std::string("cannot load ") + kLibrary + ": " + problem);
  auto interface = reinterpret_cast<decltype(&zorval_extras_interface)>(::dlsym(handle, "zorval_extras_interface"));
  if (interface == nullptr || interface() != ZORVAL_EXTRAS_INTERFACE) {
    throw Failure(std::string(kLibrary) + " is of another version than zorval-tides");
  }
  loaded.zoneOffsets = reinterpret_cast<decltype(loaded.zoneOffsets)>(::dlsym(handle, "zorval_extras_zone_offsets"));
  loaded.calendar = reinterpret_cast<decltype(loaded.calendar)>(::dlsym(handle, "zorval_extras_calendar"));
  loaded.release = reinterpret_cast<decltype(loaded.release)>(::dlsym(handle, "zorval_extras_free"));
  if (loaded.zoneOffsets == nullptr || loaded.calendar == nullptr || loaded.release == nullptr) {
    loaded = Extras{};
    throw Failure(std::string(kLibrary) + " lacks an entry point");
  }
  return loaded;
}

}  // namespace

std::vector<int> zoneOffsets(const std::string& zone, const std::vector<long long>& utcMinutes) {
  const Extras& library = extras();
  std::vector<long long> seconds(utcMinutes.size());
  for (std::size_t i = 0; i < utcMinutes.size(); ++i) seconds[i] = utcMinutes[i] * 60;
  std::vector<int> offsets(utcMinutes.size());
  char error[512] = "";
  if (library.zoneOffsets(zone.c_str(), seconds.data(), static_cast<int>(seconds.size()), offsets.data(), error,
                          sizeof error) != 0) {
    throw Failure(error);
  }
  for (int& offset : offsets) offset /= 60;
  return offsets;
}

std::string calendarText(const std::string& name, const std::vector<ZorvalIcsEvent>& events, long long stampUtcSeconds) {
  const Extras& library = extras();
  char error[512] = "";
  char* text = library.calendar(name.c_str(), events.data(), static_cast<int>(events.size()), stampUtcSeconds, error,
                                sizeof error);
  if (text == nullptr) throw Failure(std::string("cannot write the calendar: ") + error);
  std::string out(text);
  library.release(text);
  return out;
}

}  // namespace zorval::tides
