// The speaker of the batch mode: no sound, and the program's fixed waits
// (the settle time after selecting a chip) slept for real, but ended at once
// by a stop request, so that a stop never waits out a settle time.
#pragma once

#include <poll.h>

#include <chrono>
#include <thread>

#include "platform/speaker.h"
#include "platform/stop_signals.h"

namespace batch {

class QuietSpeaker final : public platform::Speaker {
 public:
  void sound(int) override {}
  void noSound() override {}
  void delay(int milliseconds) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const int notifier = platform::stopNotifier();
    if (notifier < 0) return std::this_thread::sleep_until(end);
    // poll returns early for any signal; the wait goes on unless it was a stop.
    for (auto now = std::chrono::steady_clock::now(); now < end && !platform::stopRequested();
         now = std::chrono::steady_clock::now()) {
      pollfd stop{notifier, POLLIN, 0};
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
      ::poll(&stop, 1, static_cast<int>(left.count()));
    }
  }
};

}  // namespace batch
