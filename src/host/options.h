// The host options of the command line: which host and back-ends to use, or
// which batch subcommand to run.
#pragma once

#include <string>

#include "batch/batch_request.h"
#include "ports/port_settings.h"

namespace host {

struct HostOptions {
  bool headless = false;
  std::string keysFile;  // "-" = standard input
  std::string shotsDir = ".";
  std::string screenshotFile;
  std::string logFile;
  ports::PortSettings portSettings;  // --port, --pins, --clock-khz, --sim-..., --trace
  int scale = 0;                     // 0: largest that fits, at most 3
  std::string language = "cs";       // the screens' language: "cs" or "en"
};

// What parsing the command line decided.
struct ParsedCommandLine {
  enum class Action { Run, Exit } action = Action::Run;
  int exitCode = 0;  // with Exit: 0 after --help/--version, 2 after a bad option
  HostOptions options;
  batch::BatchRequest batch;  // command None: the interactive program
  bool listPorts = false;     // list --ports: print the port back-ends and their wiring
};

// Parses argv. --help and --version print to standard output; a bad option
// prints one line on standard error: what is wrong, how to fix it, and which
// --help tells more.
ParsedCommandLine parseCommandLine(int argc, char** argv);

// The one line of a usage error: "prog93: read: REASON. See 'prog93 read
// --help'.". An empty subcommand is the interactive program's.
std::string usageErrorLine(const std::string& subcommand, const std::string& reason);

}  // namespace host
