// SIGINT, SIGTERM and SIGHUP in an interactive run: each asks the program to
// end as closing the window does, at its next wait for a key, through the
// normal way out (chip selects dropped, screen closed, exit code 0).
#pragma once

namespace host {

// Installs the handler of the three signals. Call once, before any thread
// starts; a blocking system call that a signal interrupts fails with EINTR.
void catchStopSignals();

// True once one of the signals has arrived.
bool stopRequested();

// A descriptor that becomes readable when a stop is requested and stays so,
// for waiting on input and on a stop at once (poll); -1 before
// catchStopSignals.
int stopNotifier();

}  // namespace host
