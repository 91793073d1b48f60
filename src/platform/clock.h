// A monotonic clock for bounded waits. It runs on real time in every host.
#pragma once

#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary fixed point; never goes backwards.
  virtual std::uint64_t nowMicros() = 0;
};

// The steady clock of the machine.
class SteadyClock final : public Clock {
 public:
  std::uint64_t nowMicros() override;
};

std::uint64_t nowMicros();

}  // namespace platform
