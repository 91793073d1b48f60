// The simulated adapter's two sockets behind a bit-bang device's pins, as a
// board wired to the device puts them: levels of the device's output pins
// become the adapter's data register through the adapter's own wiring, and
// its status register gives the levels of the DO pins. The fakes of USB and
// GPIO devices drive the simulated chips through it.
#pragma once

#include <cstdint>

#include "ports/adapter_wiring.h"
#include "ports/bitbang/wiring.h"
#include "ports/sim/adapter.h"

namespace testsupport {

class SimBoard {
 public:
  SimBoard(sim::Adapter& adapter, const ports::Wiring& wiring) : adapter_(adapter), wiring_(wiring) {}

  // The device's pins have shown these levels since power-up (its pull-ups
  // on pins that are still inputs): the chips take them without an edge.
  void powerUp(std::uint64_t levels) {
    written_ = true;
    data_ = adapterData(levels);
    adapter_.powerUpWith(data_);
  }

  // The device's pins now show these levels (bit n = pin n); the adapter
  // sees a write only when one of its lines changes.
  void drive(std::uint64_t levels) {
    const std::uint8_t data = adapterData(levels);
    if (written_ && data == data_) return;
    written_ = true;
    data_ = data;
    adapter_.writeData(data);
  }

  // The levels of the DO pins (bit n = pin n; every other bit 0), from one
  // status read of the adapter.
  std::uint64_t readDo() {
    const std::uint8_t status = adapter_.readStatus();
    std::uint64_t levels = 0;
    for (std::size_t socket = 0; socket < ports::kSocketCount; ++socket)
      if (wiring_.wired(socket, ports::Line::Do) && (status & ports::kAdapterWiring[socket].doStatus))
        levels |= std::uint64_t{1} << wiring_.pin(socket, ports::Line::Do);
    return levels;
  }

  // A mask of the DO pins.
  std::uint64_t doPins() const {
    std::uint64_t pins = 0;
    for (std::size_t socket = 0; socket < ports::kSocketCount; ++socket)
      if (wiring_.wired(socket, ports::Line::Do)) pins |= std::uint64_t{1} << wiring_.pin(socket, ports::Line::Do);
    return pins;
  }

 private:
  // The adapter's data register for these pin levels.
  std::uint8_t adapterData(std::uint64_t levels) const {
    std::uint8_t data = 0;
    for (std::size_t socket = 0; socket < ports::kSocketCount; ++socket) {
      const ports::AdapterSocketWiring& bits = ports::kAdapterWiring[socket];
      const std::pair<ports::Line, std::uint8_t> lines[] = {{ports::Line::Cs, bits.cs},
                                                            {ports::Line::Clk, bits.clk},
                                                            {ports::Line::Di, bits.di},
                                                            {ports::Line::Org, bits.org}};
      for (const auto& [line, bit] : lines)
        if (wiring_.wired(socket, line) && (levels >> wiring_.pin(socket, line) & 1)) data |= bit;
    }
    return data;
  }

  sim::Adapter& adapter_;
  ports::Wiring wiring_;
  std::uint8_t data_ = 0;
  bool written_ = false;
};

}  // namespace testsupport
