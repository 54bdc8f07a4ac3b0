// Telling the service manager how a long-running command stands (systemd's Type=notify, by
// sd_notify): ready once it serves or publishes, stopping once a stop signal has come. Nothing
// is sent, and nothing fails, where no manager listens ($NOTIFY_SOCKET unset).
#pragma once

#include <string>

namespace zorval::tides {

// READY=1, with a line saying what the command does ("serving http://127.0.0.1:8080/").
void tellReady(const std::string& status);

// STOPPING=1: the command has begun to stop (drains what it has taken, then ends).
void tellStopping();

}  // namespace zorval::tides
