// The pace a back-end keeps where it changes a chip's lines itself, one
// system call a change: the next change, and any read of DO, waits on the
// clock until a pace has passed since the lines last changed, however fast
// the device answers.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace ports {

class LinePacer {
 public:
  // The 93xx46/56/66 datasheets (Microchip and Atmel) ask at 1.8 V, the
  // slowest supply, for CLK high and low at least 1000 ns each, CS low
  // 1000 ns between instructions, DO valid 1000 ns after CLK rises and the
  // ready status 1000 ns after CS rises (every other minimum is shorter):
  // 1500 ns keeps half as much again in hand, room for a level translator's
  // delay.
  static constexpr std::uint64_t kPaceNanos = 1500;

  explicit LinePacer(platform::Clock& clock) : clock_(clock), lastChangeNanos_(clock.nowNanos()) {}

  // Before a change of the lines or a read of DO. The time is counted from
  // the end of the call that made the last change, and the next call starts
  // after the wait, so the device's own speed cannot shorten it.
  void awaitPace() { clock_.waitUntilNanos(lastChangeNanos_ + kPaceNanos); }
  // Right after the call that changed the lines returned.
  void changed() { lastChangeNanos_ = clock_.nowNanos(); }

 private:
  platform::Clock& clock_;
  std::uint64_t lastChangeNanos_;
};

}  // namespace ports
