// zorval-tides mqtt: the publisher, zorval-tides-mqtt, run in this process's place.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/tides/mqtt_command.h"

#ifndef ZORVAL_MQTT_FROM_BINDIR
#define ZORVAL_MQTT_FROM_BINDIR "../libexec"
#endif

namespace zorval::tides {

int startMqttCommand(const MqttCommand& /*mqtt*/, char** argv) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "zorval-tides: the MQTT publisher cannot be found: /proc/self/exe: %s\n", error.message().c_str());
    return 2;
  }
  // In a build folder, beside the program; installed, in its libexec folder.
  std::string looked;
  for (const fs::path& program : {self.parent_path() / "zorval-tides-mqtt",
                                  (self.parent_path() / ZORVAL_MQTT_FROM_BINDIR / "zorval-tides-mqtt").lexically_normal()}) {
    if (!fs::exists(program, error)) {
      looked += (looked.empty() ? "" : ", ") + program.string();
      continue;
    }
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "zorval-tides: the MQTT publisher %s cannot be run: %s\n", program.c_str(), std::strerror(errno));
    return 2;
  }
  std::fprintf(stderr, "zorval-tides: the MQTT publisher zorval-tides-mqtt is not installed (looked for %s)\n", looked.c_str());
  return 2;
}

}  // namespace zorval::tides
