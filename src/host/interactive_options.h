// The options of the interactive program alone (--headless, --keys, ...):
// the program takes them, and every subcommand refuses them.
#pragma once

#include <string>

#include "host/options.h"

namespace CLI {
class App;
}

namespace host {

// The options of the interactive program alone.
struct InteractiveOption {
  const char* name;
  bool takesValue;
};
inline constexpr InteractiveOption kInteractiveOptions[] = {
    {"--headless", false}, {"--keys", true},  {"--shots", true}, {"--screenshot", true},
    {"--log", true},       {"--scale", true}, {"--lang", true},
};

// Why a subcommand refuses an option of the interactive program.
std::string interactiveOnly(const std::string& option);

void addInteractiveOptions(CLI::App& app, HostOptions& options);

}  // namespace host
