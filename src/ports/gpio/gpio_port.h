// Any GPIO controller of the Linux GPIO character device (/dev/gpiochipN,
// for example a Raspberry Pi's header) through libgpiod: the wired output
// lines requested as one set and written together in one call for each new
// level of the data register, the DO lines read together in one call. Each
// access is one system call, so nothing is held back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ports/bitbang/bitbang_port.h"
#include "ports/bitbang/wiring.h"

struct gpiod_chip;
struct gpiod_line;

namespace ports {

class GpioPort final : public BitBangPort {
 public:
  // Pins are the chip's line offsets, written "17" or "GPIO17".
  static const PinSet& pinSet();

  // Opens the chip (a path, a name such as gpiochip0, a number or a label)
  // and requests every wired line for this program, the outputs low. name is
  // how messages call the device (the --port text). Throws PortOpenError
  // naming the chip, the line and the reason; a line that another program
  // holds is named with that program.
  GpioPort(const std::string& name, const std::string& chip, const Wiring& wiring);
  ~GpioPort() override;
  GpioPort(const GpioPort&) = delete;
  GpioPort& operator=(const GpioPort&) = delete;

  // Every access is done when it is made.
  bool holdsAccessesBack() const override { return false; }

 private:
  struct Lines;  // the requested output and input lines

  // Each is done at once; a chip that fails or is gone is the fatal stop,
  // after which nothing more is done and every read gives all lines high.
  void queueOutputs(std::uint64_t levels) override;
  void queueInputRead() override;
  void transfer(std::vector<std::uint64_t>& inputs) override;

  [[noreturn]] void fail(const char* what, int error);

  const std::string name_;
  gpiod_chip* chip_ = nullptr;
  std::unique_ptr<Lines> lines_;
  std::vector<std::uint64_t> read_;  // levels read but not yet handed out
};

}  // namespace ports
