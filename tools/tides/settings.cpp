#include "tools/tides/settings.h"

#include <string>

namespace zorval::tides {

void readSettings(CLI::App& app) {
  app.set_config("--config", kSettingsFile,
                 std::string("The settings file of serve and mqtt (default ") + kSettingsFile + ", when it is there)", false)
      ->type_name("FILE");
  app.allow_config_extras(false);
  // Only the serve and mqtt commands' options, each in its command's section.
  for (CLI::Option* option : app.get_options()) {
    if (option->get_name() != "--config") option->configurable(false);
  }
  for (CLI::App* command : app.get_subcommands({})) {
    const std::string name = command->get_name();
    if (name == "serve" || name == "mqtt") continue;
    for (CLI::Option* option : command->get_options()) option->configurable(false);
  }
}

void keepDataOfTheCommandLine(CLI::App& app, std::string& data) {
  const CLI::Option* before = app.get_option_no_throw("--data");
  if (before != nullptr && before->count() > 0) data = before->as<std::string>();
}

}  // namespace zorval::tides
