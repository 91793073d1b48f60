// The parallel port: its data register (eight output lines, readable back)
// and its status register (input lines).
#pragma once

#include <cstdint>

namespace platform {

class ParallelPort {
 public:
  virtual ~ParallelPort() = default;
  // Sets the eight data lines to the bits of value.
  virtual void writeData(std::uint8_t value) = 0;
  // The levels last written to the data lines.
  virtual std::uint8_t readData() = 0;
  // The status register; bit 5 and bit 4 carry the two sockets' DO lines.
  virtual std::uint8_t readStatus() = 0;
};

void portWriteData(std::uint8_t value);
std::uint8_t portReadData();
std::uint8_t portReadStatus();

}  // namespace platform
