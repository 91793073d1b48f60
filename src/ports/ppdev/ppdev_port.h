// A real parallel port through Linux ppdev (/dev/parportN): claimed for this
// program alone for the whole run, released and closed on every way out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/port.h"
#include "ports/line_pacer.h"

namespace ports {

class PpdevPort final : public platform::ParallelPort {
 public:
  // Opens and claims the device in compatibility mode; throws PortOpenError
  // naming the device and the system's reason (with a hint at the lp group,
  // or at another driver holding the port). A call that a signal cuts short
  // is made again. The line changes are paced by clock, each of limits
  // kept with its margin (LinePacer).
  PpdevPort(std::string device, platform::Clock& clock, const LineLimits& limits = slowestChipSupply().limits);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  // A port that stops answering is the fatal stop of the program; after it
  // the port is left alone. Each write is one ioctl; a read of the data
  // register answers from the value last written, so a line change costs
  // one ioctl, not a read and a write. A port may answer faster than a chip
  // at a low supply may be clocked, so each write and each status read first
  // waits out the pace since the last write returned.
  void writeData(std::uint8_t value) override;
  std::uint8_t readData() override;
  std::uint8_t readStatus() override;

 private:
  void transfer(unsigned long request, std::uint8_t* value);

  std::string device_;
  LinePacer pacer_;
  int fd_ = -1;
  bool claimed_ = false;
  bool failed_ = false;
  std::optional<std::uint8_t> dataLatch_;  // the data register as last written or first read
};

}  // namespace ports
