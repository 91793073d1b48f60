// The standard descriptors and pipes, made safe right at start.
#pragma once

namespace host {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later (a trace, the event log) takes one of
// their numbers and receives what is meant for the standard streams.
void openClosedStandardDescriptors();

// Ignores SIGPIPE: a report written to a closed pipe fails as a write, and
// the program ends with the exit code of its work.
void ignoreBrokenPipes();

}  // namespace host
