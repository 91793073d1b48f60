// Clean interruption of a batch command: SIGINT, SIGTERM and SIGHUP only ask
// the command to stop, and its loops look between words, so no instruction
// frame is ever cut; the command then ends its work safely (EWDS, both CS
// low) and reports how far it came.
#pragma once

namespace batch {

// While one lives, the three signals set a flag instead of ending the
// program; the handlers before it come back when it goes.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// Whether one of the signals has arrived.
bool stopRequested();
// The exit code of a command stopped by that signal: 128 + its number.
int interruptedExitCode();

}  // namespace batch
