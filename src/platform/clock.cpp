#include "platform/clock.h"

#include <chrono>

namespace platform {

std::uint64_t SteadyClock::nowMicros() { return nowNanos() / 1000; }

std::uint64_t SteadyClock::nowNanos() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

}  // namespace platform
