// Any GPIO controller of the Linux GPIO character device (/dev/gpiochipN,
// for example a Raspberry Pi's header) through libgpiod: the wired output
// lines requested as one set and written together in one call for each new
// level of the data register, the DO lines read together in one call, with
// the pull-up bias. Each access is one system call, so nothing is held back.
//
// A fast board answers a line call in a few hundred nanoseconds, faster than
// a chip at 1.8 V may be clocked, so every call first waits on the clock
// until the pace has passed since the lines last changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ports/bitbang/bitbang_port.h"
#include "ports/bitbang/wiring.h"
#include "ports/line_pacer.h"

namespace ports {

class GpioLines;

class GpioPort final : public BitBangPort {
 public:
  // Pins are the chip's line offsets, written "17" or "GPIO17".
  static const PinSet& pinSet();

  // Opens the chip (a path, a name such as gpiochip0 or a number) and
  // requests every wired line for this program, the outputs low and DO with
  // the pull-up bias. name is how messages call the device (the --port
  // text). Throws PortOpenError naming the chip, the line and the reason; a
  // line that another program holds is named with that program. The line
  // changes are paced by clock, each of limits kept with its margin.
  GpioPort(const std::string& name, const std::string& chip, const Wiring& wiring, platform::Clock& clock,
           const LineLimits& limits = slowestChipSupply().limits);
  ~GpioPort() override;
  GpioPort(const GpioPort&) = delete;
  GpioPort& operator=(const GpioPort&) = delete;

  // Every access is done when it is made.
  bool holdsAccessesBack() const override { return false; }

 private:
  // Each is done at once; a chip that fails or is gone is the fatal stop,
  // after which nothing more is done and every read gives all lines high.
  void queueOutputs(std::uint64_t levels) override;
  void queueInputRead() override;
  void transfer(std::vector<std::uint64_t>& inputs) override;

  [[noreturn]] void fail(const char* what, int error);

  const std::string name_;
  LinePacer pacer_;
  std::unique_ptr<GpioLines> lines_;
  std::vector<int> outputPins_;  // the pin of each output line, in the order of their values
  std::vector<int> inputPins_;
  std::vector<int> values_;          // room for the values of one call
  std::vector<std::uint64_t> read_;  // levels read but not yet handed out
};

}  // namespace ports
