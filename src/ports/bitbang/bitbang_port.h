// The adapter's registers on a bit-bang device (a USB or GPIO programmer):
// each write of the data register becomes new levels of the device's output
// pins through the wiring table, and the status register is built from the
// DO pins. The device part only queues pin levels and pin reads and sends
// them in one transfer when an answer is needed, so a READ frame costs one
// round trip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/port.h"
#include "ports/bitbang/wiring.h"

namespace ports {

class BitBangPort : public platform::ParallelPort {
 public:
  explicit BitBangPort(const Wiring& wiring);

  void writeData(std::uint8_t value) override;
  std::uint8_t readData() override { return data_; }
  std::uint8_t readStatus() override;
  bool holdsAccessesBack() const override { return true; }
  void sampleStatus() override;
  void collectSamples(std::vector<std::uint8_t>& out) override;
  void flush() override;
  std::vector<std::string> unwiredLines(std::uint8_t block) const override;

  const Wiring& wiring() const { return wiring_; }

 protected:
  // Pin n is bit n of a pin mask or of pin levels.
  std::uint64_t outputPins() const { return outputPins_; }

  // Queues new levels of the output pins (only the bits of outputPins()).
  virtual void queueOutputs(std::uint64_t levels) = 0;
  // Queues a read of the input pins, taken after everything queued before it.
  virtual void queueInputRead() = 0;
  // Sends everything queued, in order, and appends to inputs the levels read
  // by each queued input read, in order; with nothing queued it sends
  // nothing. A device that fails or is gone is the fatal stop (stopAnswering),
  // never a retry.
  virtual void transfer(std::vector<std::uint64_t>& inputs) = 0;

  // The fatal stop of a device that failed or is gone: throws a
  // platform::Error whose reason (report) names it and the reason. From then on the device is left alone: nothing more
  // is queued or sent, and every read gives all lines high, as an empty socket reads, so the way out of the program
  // finishes without it.
  [[noreturn]] void stopAnswering(const std::string& report);
  bool stopped() const { return stopped_; }

 private:
  std::uint64_t pinsOfData(std::uint8_t data) const;
  std::uint8_t statusOfPins(std::uint64_t levels) const;

  const Wiring wiring_;
  const std::uint64_t outputPins_;
  std::uint8_t data_ = 0;
  std::uint64_t queuedLevels_ = 0;
  bool levelsKnown_ = false;           // nothing has been queued yet: the first write always goes out
  std::vector<std::uint64_t> inputs_;  // levels received for samples not yet collected
  std::size_t samples_ = 0;            // samples taken since the last collect
  bool stopped_ = false;
};

}  // namespace ports
