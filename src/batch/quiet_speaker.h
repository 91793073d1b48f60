// The speaker of the batch mode: no sound, and the program's fixed waits
// (the settle time after selecting a chip) slept for real.
#pragma once

#include <chrono>
#include <thread>

#include "platform/speaker.h"

namespace batch {

class QuietSpeaker final : public platform::Speaker {
 public:
  void sound(int) override {}
  void noSound() override {}
  void delay(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

}  // namespace batch
