// An FTDI FT232H, FT2232H or FT4232H (channel A) in MPSSE mode through
// libftdi1, its pins used as plain GPIO: the low byte ADBUS0-7 and the high
// byte ACBUS0-7 set with the set-data-bits commands and read with the
// read-data-bits commands. Everything queued goes out in one USB write, its
// answers come back in one read after "send immediate", so a READ frame
// costs one round trip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ports/bitbang/bitbang_port.h"
#include "ports/bitbang/wiring.h"

struct ftdi_context;

namespace ports {

class FtdiPort final : public BitBangPort {
 public:
  // AD0..AD7 are pins 0..7, AC0..AC7 pins 8..15; each can be an input or an output.
  static const PinSet& pinSet();
  // Socket 1 on ADBUS as the MPSSE SPI pins (CLK AD0, DI AD1, DO AD2, CS AD3,
  // ORG AD4), so an SPI clip fits; socket 2 the same on ACBUS0-4.
  static const Wiring& defaultWiring();

  // Opens the first FT232H, FT2232H or FT4232H found, or the one with this
  // serial number, and puts it in MPSSE mode with every wired output low.
  // name is how messages call the device (the --port text). The FT4232H has
  // no ACBUS: there a socket 2 left at its default wiring reads as an empty
  // socket, and other wiring on ACBUS is refused. Throws PortOpenError naming
  // the device and the reason.
  static std::unique_ptr<FtdiPort> open(const std::string& name, const std::string& serial, const Wiring& wiring);
  ~FtdiPort() override;
  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;

 private:
  FtdiPort(std::string name, ftdi_context* device, const Wiring& wiring);

  void queueOutputs(std::uint64_t levels) override;
  void queueInputRead() override;
  // A device that fails, answers short or is gone is the fatal stop; after
  // it nothing more is sent and every read gives all pins high.
  void transfer(std::vector<std::uint64_t>& inputs) override;

  // Sends the queued commands and reads their answers into answered_.
  void exchange();
  [[noreturn]] void fail(const std::string& what);

  const std::string name_;
  ftdi_context* const device_;
  const std::uint8_t lowDirections_;   // 1 = output
  const std::uint8_t highDirections_;
  const bool readLow_;   // a DO pin lies in the low byte
  const bool readHigh_;  // a DO pin lies in the high byte
  std::vector<std::uint8_t> commands_;
  int pendingReads_ = 0;               // input reads in commands_
  std::vector<std::uint64_t> answered_;  // levels read but not yet handed out
  int lowSent_ = 0;   // the level bytes last queued; the open sets all outputs low
  int highSent_ = 0;
};

}  // namespace ports
