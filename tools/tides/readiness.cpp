#include "tools/tides/readiness.h"

#include <systemd/sd-daemon.h>

namespace zorval::tides {

void tellReady(const std::string& status) {
  const std::string message = "READY=1\nSTATUS=" + status;
  ::sd_notify(0, message.c_str());
}

void tellStopping() { ::sd_notify(0, "STOPPING=1\nSTATUS=stopping"); }

}  // namespace zorval::tides
