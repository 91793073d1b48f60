// A batch subcommand run in this process as the program runs it: its
// arguments parsed (--port telling only what kind of adapter the port is), the batch prepared and run on the adapter
// given, its end concluded, and a fatal stop taken as the exit it is.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_commands.h"
#include "batch/batch_report.h"
#include "host/options.h"
#include "platform/error.h"
#include "ports/port_backend.h"
#include "programmer/microwire.h"

namespace testsupport {

struct BatchRun {
  bool ran = false;  // false when the arguments asked for no batch run (or were refused)
  int exitCode = -1;
  std::string report;  // the one line of a fatal stop
};

// args: what follows "prog93" on the command line.
inline BatchRun runBatchCommand(Microwire& adapter, std::vector<std::string> args) {
  args.insert(args.begin(), "prog93");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  const host::ParsedCommandLine parsed = host::parseCommandLine(static_cast<int>(argv.size()), argv.data());
  BatchRun run;
  run.exitCode = parsed.exitCode;
  if (parsed.action != host::ParsedCommandLine::Action::Run) return run;
  run.ran = true;
  try {
    batch::BatchRequest request = parsed.batch;
    request.portWiredByHand = ports::portWiredByHand(parsed.options.portSettings);
    batch::ReportStreams streams;
    run.exitCode =
        batch::concludeBatch(request, batch::runBatch(batch::prepareBatch(request), streams, &adapter), false, streams);
  } catch (const platform::Error& stop) {
    run.exitCode = stop.exitCode();
    run.report = stop.what();
  }
  return run;
}

}  // namespace testsupport
