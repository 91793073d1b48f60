// SIGINT, SIGTERM and SIGHUP as a request to stop. Once they are caught, each
// only records the request; the program looks at it where it can stop
// safely: the interactive program at its next wait for a key (ending as
// closing the window does, exit code 0), a batch command between two words.
#pragma once

namespace platform {

// Installs the handler of the three signals. Call once, before any thread
// starts. A system call that a signal interrupts is restarted, so a file
// being written is not cut short; poll and sleeps return early, as they do
// for every signal.
void catchStopSignals();

// True once one of the signals has arrived.
bool stopRequested();

// The first of the signals that arrived; 0 when none has.
int stopSignal();

// A descriptor that becomes readable when a stop is requested and stays so,
// for waiting on input and on a stop at once (poll); -1 before
// catchStopSignals.
int stopNotifier();

}  // namespace platform
