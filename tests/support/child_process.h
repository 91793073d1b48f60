// Running the built program with its standard descriptors set up as a test
// needs them (closed, a pipe to feed, a pipe nobody reads), acting on it while
// it runs, and measuring its peak memory.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/program_run.h"

namespace testsupport {

struct ChildSetup {
  std::string dir;                // working directory
  std::vector<std::string> args;  // after the program's name
  Stream in = Stream::Empty;
  Stream out = Stream::Captured;
  Stream err = Stream::Captured;
  // Called in the test while the program runs, with the writing end of its
  // standard input (Fed; else -1) and its process id. The input is closed
  // after it returns, then the program is waited for.
  std::function<void(int input, pid_t child)> whileRunning = {};
};

using ChildResult = BinaryRun;

ChildResult runChild(const ChildSetup& setup);

// Writes all of text to fd; false when the other end went away.
bool writeAll(int fd, std::string_view text);

// Waits up to 20 s until the file holds the line; false when it never did.
bool waitForLine(const std::string& path, std::string_view line);

}  // namespace testsupport
