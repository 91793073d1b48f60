// Running a program as a process from a benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

namespace bench {

// Starts the built program with args (args[0] its path) and the file actions
// and waits for it to end. Returns its wait status, or -1 with the benchmark
// stopped with an error when it could not be started.
inline int runProgramProcess(benchmark::State& state, char* const* args, const posix_spawn_file_actions_t* actions) {
  pid_t child = 0;
  if (posix_spawn(&child, PROG93_BINARY, actions, nullptr, args, environ) != 0) {
    state.SkipWithError("the program could not be started");
    return -1;
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// The peak resident memory of the process's own memory (VmHWM), in kB; -1
// when /proc does not give it.
inline long peakResidentKilobytes(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string field;
  while (status >> field)
    if (field == "VmHWM:") {
      long kilobytes = -1;
      status >> kilobytes;
      return kilobytes;
    }
  return -1;
}

struct MeasuredEnd {
  int status;          // as waitpid gives it
  long peakKilobytes;  // the process's own peak resident memory
};

// Runs args (args[0] the program's path) in the folder dir and waits for it
// to end, watched through ptrace only for its exit: at that moment its own
// memory is still there to read its peak from. wait4's ru_maxrss cannot give
// that figure: the kernel keeps in it the peak of the memory a process had
// before its exec, which for a child of fork or posix_spawn is the
// benchmark's own. Returns nullopt with the benchmark stopped with an error
// when the program could not be started or watched.
inline std::optional<MeasuredEnd> runMeasuredProcess(benchmark::State& state, char* const* args, const char* dir) {
  const pid_t child = fork();
  if (child == 0) {
    // The exec stops the child until the parent asks to see its exit.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 && chdir(dir) == 0) execv(args[0], args);
    _exit(127);
  }
  if (child < 0) {
    state.SkipWithError("the program could not be started");
    return std::nullopt;
  }
  bool watching = false;
  long peakKilobytes = -1;
  int status = 0;
  while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    int signal = 0;
    if (!watching && WSTOPSIG(status) == SIGTRAP) {
      ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
      watching = true;
    } else if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
      peakKilobytes = peakResidentKilobytes(child);
    } else {
      signal = WSTOPSIG(status);  // the program's own signal, passed on
    }
    ptrace(PTRACE_CONT, child, nullptr, signal);
  }
  if (peakKilobytes < 0) {
    state.SkipWithError("the program could not be started and watched to its exit (ptrace)");
    return std::nullopt;
  }
  return MeasuredEnd{status, peakKilobytes};
}

}  // namespace bench
