// zorval-tides analyse and residual: a station's constants from a gauge's observations, and the
// observations against a station's prediction.
//
//   zorval-tides analyse FILE [--station-file OUT.json] [--name N --lat L --lon L --zone Z] ...
//   zorval-tides residual FILE (--id SOURCE_ID | --harmonics FILE) [--csv OUT] [--graph OUT.svg|png]
#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace zorval::tides {

// Adds the two commands to the program.
void addAnalyseCommands(CLI::App& app);

// Runs the one of them that was parsed (dataDir: the --data option, for --id); nullopt when
// neither was. Errors: one line on standard error, status 2.
std::optional<int> runAnalyseCommands(const std::string& dataDir);

}  // namespace zorval::tides
