// Running the built program as a process from a benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace bench {

// Starts the built program with args (args[0] its path) and the file actions
// and waits for it to end. Returns its wait status, or -1 with the benchmark
// stopped with an error when it could not be started. usage, when given,
// receives what the process used (its peak resident memory among it).
inline int runProgramProcess(benchmark::State& state, char* const* args, const posix_spawn_file_actions_t* actions,
                             rusage* usage = nullptr) {
  pid_t child = 0;
  if (posix_spawn(&child, PROG93_BINARY, actions, nullptr, args, environ) != 0) {
    state.SkipWithError("the program could not be started");
    return -1;
  }
  int status = 0;
  rusage used{};
  wait4(child, &status, 0, &used);
  if (usage) *usage = used;
  return status;
}

}  // namespace bench
