// Running a program as a process from a benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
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
  int status;  // as waitpid gives it
  // The process's own peak resident memory; empty where the system lets no
  // process be traced (a container's seccomp profile, Yama's ptrace_scope 3).
  std::optional<long> peakKilobytes;
};

// Runs args (args[0] the program's path) in the folder dir and waits for it
// to end, watched through ptrace only for its exit: at that moment its own
// memory is still there to read its peak from. wait4's ru_maxrss cannot give
// that figure: the kernel keeps in it the peak of the memory a process had
// before its exec, which for a child of fork or posix_spawn is the
// benchmark's own. Where tracing is refused the program runs untraced and
// its peak is not measured. Returns nullopt with the benchmark stopped with
// an error when the program could not be started or watched.
inline std::optional<MeasuredEnd> runMeasuredProcess(benchmark::State& state, char* const* args, const char* dir) {
  // The child tells through this pipe that it could not be traced; the exec
  // closes it.
  int refusal[2];
  if (pipe2(refusal, O_CLOEXEC) != 0) {
    state.SkipWithError("the program could not be started (pipe)");
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child == 0) {
    // The exec stops the child until the parent asks to see its exit.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 && write(refusal[1], "r", 1) != 1) _exit(127);
    if (chdir(dir) == 0) execv(args[0], args);
    _exit(127);
  }
  close(refusal[1]);
  if (child < 0) {
    close(refusal[0]);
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
  char refused = 0;
  const bool tracingRefused = read(refusal[0], &refused, 1) == 1;
  close(refusal[0]);
  if (tracingRefused) return MeasuredEnd{status, std::nullopt};
  if (peakKilobytes < 0) {
    state.SkipWithError("the program could not be started and watched to its exit (ptrace)");
    return std::nullopt;
  }
  return MeasuredEnd{status, peakKilobytes};
}

// The counter of a peak memory in MB, or, where it was not measured, a label
// that says why.
inline void reportPeak(benchmark::State& state, const char* counter, std::optional<long> peakKilobytes) {
  if (peakKilobytes)
    state.counters[counter] = static_cast<double>(*peakKilobytes) / 1024;
  else
    state.SetLabel("peak memory not measured: this system lets no process be traced");
}

}  // namespace bench
