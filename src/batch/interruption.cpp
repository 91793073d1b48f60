#include "batch/interruption.h"

namespace batch {

namespace {

constexpr int kSignalExitBase = 128;

}  // namespace

int interruptedExitCode() { return kSignalExitBase + platform::stopSignal(); }

}  // namespace batch
