// A clock that reads the simulated adapter's timeline, for the chips' write
// cycles and the program's ready timeout: a write cycle ends after the same
// accesses and waits on every run, however loaded the machine.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "ports/sim/adapter.h"

namespace testsupport {

// The adapter takes its clock when it is made, so the clock is told which
// adapter to follow afterwards; until then it stands at 0.
class TimelineClock final : public platform::Clock {
 public:
  void follow(const sim::Adapter& adapter) { adapter_ = &adapter; }
  std::uint64_t nowMicros() override { return adapter_ ? adapter_->nowNanos() / 1000 : 0; }

 private:
  const sim::Adapter* adapter_ = nullptr;
};

// A device fake's own time as a clock, for the back-end in front of it to
// be paced by: a wait passes on the adapter's timeline, so the chip model
// judges it, and nothing waits in real time.
class DeviceTimelineClock final : public platform::Clock {
 public:
  explicit DeviceTimelineClock(sim::Adapter& adapter) : adapter_(adapter) {}
  std::uint64_t nowMicros() override { return nowNanos() / 1000; }
  std::uint64_t nowNanos() override { return adapter_.nowNanos(); }
  void waitUntilNanos(std::uint64_t deadlineNanos) override {
    if (deadlineNanos > adapter_.nowNanos()) adapter_.elapse(deadlineNanos - adapter_.nowNanos());
  }

 private:
  sim::Adapter& adapter_;
};

}  // namespace testsupport
