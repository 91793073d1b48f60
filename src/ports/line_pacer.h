// The pace a back-end keeps where it changes a chip's lines itself, one
// system call a change: the next change, and any read of DO, waits on the
// clock until a pace has passed since the lines last changed, however fast
// the device answers.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "ports/chip_supply.h"

namespace ports {

class LinePacer {
 public:
  // One pace for every limit: the longest of them with its margin (at
  // 1.8 V CLK high and low, CS low, DO valid and the ready status each ask
  // for 1000 ns, so the pace is 1500 ns).
  LinePacer(platform::Clock& clock, const LineLimits& limits)
      : clock_(clock), paceNanos_(withMargin(limits.longest())), lastChangeNanos_(clock.nowNanos()) {}

  // Before a change of the lines or a read of DO. The time is counted from
  // the end of the call that made the last change, and the next call starts
  // after the wait, so the device's own speed cannot shorten it.
  void awaitPace() { clock_.waitUntilNanos(lastChangeNanos_ + paceNanos_); }
  // Right after the call that changed the lines returned.
  void changed() { lastChangeNanos_ = clock_.nowNanos(); }

 private:
  platform::Clock& clock_;
  std::uint64_t paceNanos_;
  std::uint64_t lastChangeNanos_;
};

}  // namespace ports
