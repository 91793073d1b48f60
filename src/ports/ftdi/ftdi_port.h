// An FTDI FT232H, FT2232H or FT4232H (channel A) in MPSSE mode through
// libftdi1. A socket wired to the MPSSE's serial pins (CLK AD0, DI AD1, DO
// AD2) has its bits shifted by the MPSSE's own clock: each CLK pulse the
// program writes becomes a one-bit clocked command, data out on the falling
// edge and DO sampled on the next falling edge, half a clock period after
// the chip saw the rise. Every other line change (CS, ORG, and the CLK of a
// socket wired elsewhere) is a set-data-bits command followed by repeats
// that last at least half a clock period, so the chip always has that long
// after an edge: at the default clock this meets every minimum of the
// slowest chips at 1.8 V. Everything queued goes out in one USB write, its
// answers come back in one read after "send immediate", so a READ frame
// costs one round trip.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/bitbang/bitbang_port.h"
#include "ports/bitbang/wiring.h"
#include "ports/chip_supply.h"

struct ftdi_context;

namespace ports {

class FtdiPort final : public BitBangPort {
 public:
  // AD0..AD7 are pins 0..7, AC0..AC7 pins 8..15; each can be an input or an output.
  static const PinSet& pinSet();
  // Socket 1 on ADBUS as the MPSSE SPI pins (CLK AD0, DI AD1, DO AD2, CS AD3,
  // ORG AD4), whose bits the MPSSE shifts itself; socket 2 the same on ACBUS0-4.
  static const Wiring& defaultWiring();

  // Opens the first FT232H, FT2232H or FT4232H found, or the one with this
  // serial number, and puts it in MPSSE mode with every wired output low.
  // name is how messages call the device (the --port text). The FT4232H has
  // no ACBUS: there a socket 2 left at its default wiring reads as an empty
  // socket, and other wiring on ACBUS is refused. Throws PortOpenError naming
  // the device and the reason.
  // clockKhz is the highest CLK rate wanted: the MPSSE runs at it or just below.
  static std::unique_ptr<FtdiPort> open(const std::string& name, const std::string& serial, const Wiring& wiring,
                                        unsigned clockKhz = defaultClockKhz(slowestChipSupply().limits));
  // The rate whose half period is 2.5 times the longest of the chips'
  // limits (at 1.8 V CLK high and low, DO valid and status valid each ask
  // for 1000 ns): 200 kHz at 1.8 V, 800 kHz at 5 V (the MPSSE then
  // runs at the rate its divisor gives at or below). The margin
  // leaves room for the pin commands of a socket off the MPSSE pins.
  static unsigned defaultClockKhz(const LineLimits& limits);
  static constexpr unsigned kMaxClockKhz = 30'000;  // the MPSSE's 60 MHz divided by two
  ~FtdiPort() override;
  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;

 private:
  FtdiPort(std::string name, ftdi_context* device, const Wiring& wiring, unsigned divisor);

  // What an answer byte of the device holds.
  enum class Answer : std::uint8_t { PinBytes, ClockedBit };
  // A CLK pulse of a clocked socket seen in the writes and not yet sent.
  enum class HeldPulse : std::uint8_t { None, Rise, Pulse };

  void queueOutputs(std::uint64_t levels) override;
  void queueInputRead() override;
  // A device that fails, answers short or is gone is the fatal stop; after
  // it nothing more is sent and every read gives all pins high.
  void transfer(std::vector<std::uint64_t>& inputs) override;

  // The clocked socket whose CLK alone rises from levels_ to levels.
  std::optional<std::size_t> clockRiseOf(std::uint64_t levels) const;
  // Sets the pins to levels with set-data-bits commands (only the bytes
  // that change), then repeats the last of them for half a clock period.
  void queuePins(std::uint64_t levels);
  // The held pulse, sent as a clocked bit (sampled when read), or the held
  // rise alone as a pin change.
  void sendHeld(bool read);
  // Whether CLK pulses of the MPSSE, as the pins change from before to
  // levels, do nothing to any chip, so that they may time a wait.
  bool clockPulsesHarmNoChip(std::uint64_t before, std::uint64_t levels) const;
  void queueAnswer(Answer kind);
  // Sends the queued commands and reads their answers into answered_.
  void exchange();
  [[noreturn]] void fail(const std::string& what);

  const std::string name_;
  ftdi_context* const device_;
  const int padRepeats_;              // set-data-bits commands that last half a clock period
  const std::uint8_t lowDirections_;  // 1 = output
  const std::uint8_t highDirections_;
  const bool readLow_;                      // a DO pin lies in the low byte
  const bool readHigh_;                     // a DO pin lies in the high byte
  std::array<bool, kSocketCount> clocked_;  // the socket's CLK, DI and DO are AD0, AD1 and AD2
  std::uint64_t clockedDi_ = 0;             // the DI pins of clocked sockets
  std::vector<std::uint8_t> commands_;
  std::vector<Answer> answers_;  // what each answer byte of commands_ holds
  std::size_t answerBytes_ = 0;
  std::vector<std::uint64_t> answered_;  // levels read but not yet handed out
  std::uint64_t levels_ = 0;             // the levels the program last set
  std::uint64_t pinLevels_ = 0;          // the levels the queued commands leave on the pins; the open sets all low
  HeldPulse held_ = HeldPulse::None;
  std::size_t heldSocket_ = 0;
  std::uint64_t beforeRise_ = 0;  // the levels before the held rise
};

}  // namespace ports
