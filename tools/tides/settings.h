// The settings file of zorval-tides (by default /etc/zorval/zorval-tides.conf, read when it is
// there; --config FILE names another, which must be there): the long options of serve and
// mqtt (data, the catalogue folder, among them), in sections [serve] and [mqtt], one
// "name = value" a line ("#" begins a comment; a value may be quoted; a repeatable option takes
// a list, ["a", "b"]; a flag takes true or false). An option given on the command line, before
// the command or after it, wins over the file. Any other key (an option of another command, a
// key outside a section, no option at all) is an error naming it.
#pragma once

#include <CLI/CLI.hpp>

namespace zorval::tides {

inline constexpr const char* kSettingsFile = "/etc/zorval/zorval-tides.conf";

// Adds --config and the file's rules to app, once every command and option is on it.
void readSettings(CLI::App& app);

// After the parse: --data given before the command wins over a section's data (both set the
// same value, the section's last).
void keepDataOfTheCommandLine(CLI::App& app, std::string& data);

}  // namespace zorval::tides
