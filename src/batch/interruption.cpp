#include "batch/interruption.h"

#include <array>
#include <csignal>

namespace batch {

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalExitBase = 128;

volatile std::sig_atomic_t firstSignal = 0;
std::array<struct sigaction, kStopSignals.size()> previousActions;

void noteSignal(int signal) {
  if (firstSignal == 0) firstSignal = signal;
}

}  // namespace

StopSignals::StopSignals() {
  firstSignal = 0;
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls: a file being written is not cut short either.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &action, &previousActions[i]);
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &previousActions[i], nullptr);
}

bool stopRequested() { return firstSignal != 0; }

int interruptedExitCode() { return kSignalExitBase + firstSignal; }

}  // namespace batch
