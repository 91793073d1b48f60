// The host options of the command line: which host and back-ends to use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_request.h"

namespace host {

struct HostOptions {
  bool headless = false;
  std::string keysFile;        // "-" = standard input
  std::string shotsDir = ".";
  std::string screenshotFile;
  std::string logFile;
  std::string port = "sim";    // "sim", "ppdev:/dev/parportN", "ch341a[:N]": a name of the port back-end table
  std::string pins;            // --pins NAME=PIN,...: the wiring of a USB or GPIO programmer
  std::string simDir;          // empty: $XDG_STATE_HOME/prog93, else ~/.local/state/prog93
  std::string simChips = "93C46,93C66";
  std::uint32_t simWriteMicros = 3000;
  std::vector<std::string> simFaults;  // "S:stuck-busy"
  std::string traceFile;
  int scale = 0;               // 0: largest that fits, at most 3
};

// What parsing the command line decided.
struct ParsedCommandLine {
  enum class Action { Run, Exit } action = Action::Run;
  int exitCode = 0;  // with Exit: 0 after --help/--version, 2 after a bad option
  HostOptions options;
  batch::BatchRequest batch;  // command None: the interactive program
  std::string usage;          // what a usage error prints after its reason
  bool listPorts = false;     // list --ports: print the port back-ends and their wiring
};

// Parses argv. --help and --version print to standard output; a bad option
// prints a one-line reason and the usage on standard error.
ParsedCommandLine parseCommandLine(int argc, char** argv);

}  // namespace host
