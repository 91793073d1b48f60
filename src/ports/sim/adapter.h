// The simulated programmer adapter: a data-register latch, a status register
// whose undriven lines read 1 (pull-ups), and a 93Cxx chip model in each
// occupied socket, wired as the adapter's own wiring table says.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/port.h"
#include "ports/sim/chip93cxx.h"
#include "ports/sim/chip_store.h"
#include "ports/sim/datasheet.h"

namespace sim {

struct SocketConfig {
  const ChipModel* model = nullptr;  // nullptr: an empty socket
  bool stuckBusy = false;     // never shows ready after a programming instruction
  bool flakyBit = false;      // now and then a data bit of a READ reads inverted
};

struct AdapterConfig {
  std::array<SocketConfig, 2> sockets;
  std::uint32_t writeMicros = 3000;  // WRITE and ERASE; ERAL and WRAL take twice as long
  std::string dir;                   // holds socket1.bin and socket2.bin
};

class Adapter final : public platform::ParallelPort {
 public:
  // Both sockets empty.
  Adapter() = default;
  // Opens the state files of the occupied sockets; throws SetupError with a
  // one-line reason when one cannot be used.
  Adapter(const AdapterConfig& config, platform::Clock& clock);

  void writeData(std::uint8_t value) override;
  std::uint8_t readData() override { return data_; }
  std::uint8_t readStatus() override;

 private:
  struct Socket {
    Socket(const std::string& path, const SocketConfig& config, std::uint32_t writeMicros, platform::Clock& clock);
    ChipStore store;
    Chip93Cxx chip;
  };

  std::uint8_t data_ = 0;
  std::array<std::unique_ptr<Socket>, 2> sockets_;
};

}  // namespace sim
