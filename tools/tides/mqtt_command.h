// zorval-tides mqtt: the tide feed for home automation (publish/), its options and stations.
#pragma once

#include <memory>

#include <CLI/CLI.hpp>

namespace zorval::tides {

struct MqttArguments;

struct MqttCommand {
  CLI::App* command = nullptr;
  std::shared_ptr<MqttArguments> args;
};

// Adds the mqtt subcommand and its options to the program's.
MqttCommand addMqttCommand(CLI::App& app);

// Runs it until SIGTERM or SIGINT: the exit status (0; 2 with one line on standard error for an
// option, a station or the broker refused at start). Throws Failure for a bad option or station.
int runMqttCommand(const MqttCommand& mqtt);

}  // namespace zorval::tides
