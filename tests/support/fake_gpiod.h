// A GPIO controller of the Linux GPIO character device that exists only
// inside the test executable: the libgpiod calls of the back-end are
// answered here (the test binary is linked with them wrapped) as the
// character device answers them, and the lines drive the simulated
// adapter's chips through a board with the given wiring. With no fake alive
// no chip is there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port.h"
#include "ports/bitbang/wiring.h"
#include "ports/port_backend.h"
#include "support/sim_board.h"

namespace testsupport {

// The wiring of a --pins text on a GPIO controller, which has none of its
// own: without the text every line is left out, as the host options give it.
inline ports::Wiring gpioWiring(std::string_view pins) {
  const ports::PortBackendEntry& gpio =
      *std::ranges::find(ports::portBackends(), std::string_view("gpio"), &ports::PortBackendEntry::name);
  return pins.empty() ? gpio.defaultWiring : ports::applyPins(gpio.defaultWiring, pins, gpio.pinSet);
}

class FakeGpioChip {
 public:
  static constexpr const char* kChip = "gpiochip7";
  // Opening this one fails as for a user outside the gpio group.
  static constexpr const char* kDeniedChip = "gpiochip8";
  static constexpr unsigned kLineCount = 28;  // as a Raspberry Pi's header GPIO0..GPIO27

  FakeGpioChip(platform::ParallelPort& adapter, const ports::Wiring& wiring);
  ~FakeGpioChip();
  FakeGpioChip(const FakeGpioChip&) = delete;
  FakeGpioChip& operator=(const FakeGpioChip&) = delete;

  // The line is requested by another program of this name.
  void takeLine(unsigned offset, std::string consumer);
  // After count more value calls, every call fails as for a removed chip.
  void removeAfter(int count) { callsLeft_ = count; }

  // Calls that set or read line values (each one system call).
  int valueCalls() const { return valueCalls_; }
  // Lines this program holds now, and chips it has open.
  int requestedLines() const;
  int openChips() const { return openChips_; }
  // The consumer of a line ("" when free) and whether it is an output.
  const std::string& consumer(unsigned offset) const { return lines_[offset].consumer; }
  bool isOutput(unsigned offset) const { return lines_[offset].output; }

  struct Api;  // the wrapped library calls

 private:
  struct LineState {
    std::string consumer;
    bool output = false;
    bool value = false;
    bool ours = false;  // requested by the program under test
  };

  SimBoard board_;
  std::vector<LineState> lines_;
  int callsLeft_ = -1;
  int valueCalls_ = 0;
  int openChips_ = 0;
};

}  // namespace testsupport
