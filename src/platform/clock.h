// A monotonic clock for bounded waits. It runs on real time in every host.
#pragma once

#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary fixed point; never goes backwards.
  virtual std::uint64_t nowMicros() = 0;
  // The same clock in nanoseconds, for pacing a port's lines.
  virtual std::uint64_t nowNanos() { return nowMicros() * 1000; }
  // Returns once nowNanos() has reached deadline. A port's pacing waits a
  // microsecond or two, far less than a sleep of the system lasts, so the
  // clock is read until then.
  virtual void waitUntilNanos(std::uint64_t deadlineNanos) {
    while (nowNanos() < deadlineNanos) {
    }
  }
};

// The steady clock of the machine.
class SteadyClock final : public Clock {
 public:
  std::uint64_t nowMicros() override;
  std::uint64_t nowNanos() override;
};

std::uint64_t nowMicros();

}  // namespace platform
