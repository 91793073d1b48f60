// The simulated programmer adapter: a data-register latch and a status
// register whose undriven lines read 1 (pull-ups).
#pragma once

#include <cstdint>

#include "platform/port.h"

namespace sim {

class Adapter : public platform::ParallelPort {
 public:
  void writeData(std::uint8_t value) override { data_ = value; }
  std::uint8_t readData() override { return data_; }
  std::uint8_t readStatus() override { return 0xFF; }

 private:
  std::uint8_t data_ = 0;
};

}  // namespace sim
