// zorval-tides mqtt: the tide feed for home automation (publish/), its options and stations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace zorval::tides {

// What the command line gave, as typed.
struct MqttArguments {
  std::string broker = "localhost:1883", username, passwordFile, cafile, clientId;
  bool tls = false;
  std::string topicPrefix = "zorval", discoveryPrefix = "homeassistant";
  std::vector<std::string> ids, stations, nears, harmonics;
  std::string datum, units, level, interval = "60", data, now, nodal;
};

struct MqttCommand {
  CLI::App* command = nullptr;
  std::shared_ptr<MqttArguments> args;
};

// Adds the mqtt subcommand and its options to the program's.
MqttCommand addMqttCommand(CLI::App& app);

// The publisher links libmosquitto (and with it OpenSSL), which every other command would load
// at start-up for nothing: it is a program of its own, zorval-tides-mqtt, built from the same
// command line and installed beside zorval-tides (the build folder) or in its libexec folder.
// In zorval-tides this replaces the process by it with the same arguments (execv: the same
// process id, so a service manager's readiness and signals reach it) and returns only when it
// cannot: 2 with one line on standard error. In zorval-tides-mqtt it is runMqttCommand.
int startMqttCommand(const MqttCommand& mqtt, char** argv);

// Runs it until SIGTERM or SIGINT: the exit status (0; 2 with one line on standard error for an
// option, a station or the broker refused at start). Throws Failure for a bad option or station.
int runMqttCommand(const MqttCommand& mqtt);

}  // namespace zorval::tides
