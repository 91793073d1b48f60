#include "ports/ftdi/ftdi_port.h"

#include <ftdi.h>
#include <libusb.h>

#include <array>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "platform/error.h"
#include "ports/port_open_error.h"

namespace ports {

namespace {

constexpr int kFtdiVendor = 0x0403;
// The product ids of the MPSSE chips, in the order they are looked for.
constexpr std::array<int, 3> kMpsseProducts = {0x6014 /* FT232H */, 0x6010 /* FT2232H */, 0x6011 /* FT4232H */};

// MPSSE commands (FTDI application note AN_108).
constexpr std::uint8_t kSetLowByte = 0x80;   // value, direction
constexpr std::uint8_t kReadLowByte = 0x81;  // answers one byte
constexpr std::uint8_t kSetHighByte = 0x82;
constexpr std::uint8_t kReadHighByte = 0x83;
constexpr std::uint8_t kLoopbackOff = 0x85;
constexpr std::uint8_t kSetClockDivisor = 0x86;  // low byte, high byte
constexpr std::uint8_t kSendImmediate = 0x87;
constexpr std::uint8_t kNoDivideBy5 = 0x8A;       // the 60 MHz master clock
constexpr std::uint8_t kTwoPhaseClocking = 0x8D;  // one clock period per bit
// One bit, MSB first, CLK idle low: out changes DI on the falling edge, so
// the chip has half a period before and after its rising edge; in samples
// DO on the falling edge, half a period after the rise that made it valid.
// A bit of a one-bit read comes back in bit 0.
constexpr std::uint8_t kClockBitOut = 0x13;  // length - 1, data in bit 7
constexpr std::uint8_t kClockBitIn = 0x26;   // length - 1
// CLK pulses with no data (length - 1, one to eight): a wait of whole clock
// periods that the MPSSE times itself.
constexpr std::uint8_t kPulseClock = 0x8E;

// The MPSSE's clock is 60 MHz / ((1 + divisor) * 2) with divide-by-5 off.
constexpr unsigned kMasterClockKhz = 60'000;
// A set-data-bits command is three bytes; the command processor reads at
// most one byte per 60 MHz cycle (FT232H datasheet: the MPSSE runs from
// the 60 MHz master clock; no figure is given for a command), so one takes
// at least 50 ns, as fast as the chip may turn out to be. Half a clock
// period is (1 + divisor) master cycles, so this many repeats last at
// least that. They are the pad only where a clock pulse could reach a chip.
constexpr unsigned kCyclesPerPinCommand = 3;

// The serial pins of the MPSSE (AN_108): CLK out, data out, data in.
constexpr int kMpsseClk = 0;
constexpr int kMpsseDataOut = 1;
constexpr int kMpsseDataIn = 2;
// A command the MPSSE does not know: it answers 0xFA and the command, which
// shows that the engine runs and that nothing stale is in the way.
constexpr std::uint8_t kBogusCommand = 0xAA;
constexpr std::uint8_t kBadCommandAnswer = 0xFA;

// At most this many answer bytes are left waiting in the device, well
// inside the smallest chip's 1 KiB buffer, so the engine never stalls.
constexpr std::size_t kMaxAnswerBytes = 512;
// How long an answer may take before the device counts as gone.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(1000);
// The first CS low after the open: 2.5 times the slowest chips' CS-low
// minimum (1000 ns at 1.8 V), the margin of the default clock.
constexpr auto kFirstDeselect = std::chrono::nanoseconds(2500);

constexpr int kPinsPerByte = 8;

std::optional<int> pinOfName(std::string_view name) {
  if (name.size() != 3 || std::toupper(static_cast<unsigned char>(name[0])) != 'A') return std::nullopt;
  const char bus = static_cast<char>(std::toupper(static_cast<unsigned char>(name[1])));
  if ((bus != 'D' && bus != 'C') || name[2] < '0' || name[2] > '7') return std::nullopt;
  return (bus == 'C' ? kPinsPerByte : 0) + (name[2] - '0');
}

std::string nameOfPin(int pin) {
  return std::string(pin < kPinsPerByte ? "AD" : "AC") + static_cast<char>('0' + pin % kPinsPerByte);
}

bool onAcbus(const Wiring& wiring, std::size_t socket) {
  for (const int pin : wiring.pins[socket])
    if (pin >= kPinsPerByte) return true;
  return false;
}

bool isMpsseChip(ftdi_chip_type type) { return type == TYPE_232H || type == TYPE_2232H || type == TYPE_4232H; }

// The whole open, or a PortOpenError; the context is freed on every way out
// but success.
class OpeningDevice {
 public:
  explicit OpeningDevice(const std::string& name) : name_(name), context_(ftdi_new()) {
    if (!context_) refuse("libftdi1 cannot start its USB library");
    // The kernel's serial driver gets the channel back when the program ends.
    context_->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    // A transfer the device never completes ends when an answer counts as
    // late, not after libftdi1's own five seconds.
    context_->usb_read_timeout = context_->usb_write_timeout = static_cast<int>(kAnswerTimeout.count());
  }
  ~OpeningDevice() {
    if (!context_) return;
    if (opened_) ftdi_usb_close(context_);
    ftdi_free(context_);
  }

  [[noreturn]] void refuse(const std::string& reason) {
    throw PortOpenError("cannot open port " + name_ + ": " + reason);
  }
  [[noreturn]] void refuseStep(const std::string& step) {
    refuse(step + " failed: " + ftdi_get_error_string(context_));
  }

  void open(const std::string& serial) {
    if (ftdi_set_interface(context_, INTERFACE_A) < 0) refuseStep("selecting channel A");
    const char* wanted = serial.empty() ? nullptr : serial.c_str();
    for (const int product : kMpsseProducts) {
      const int result = ftdi_usb_open_desc(context_, kFtdiVendor, product, nullptr, wanted);
      if (result == 0) {
        opened_ = true;
        return;
      }
      const std::string detail = std::string("; libftdi1: ") + ftdi_get_error_string(context_);
      if (result == -4)
        refuse("permission denied (install the udev rule 60-prog93-ftdi.rules, see the README)" + detail);
      if (result == -5)
        refuse(
            "device is busy, another program or driver holds it: end that program or unload that driver, then try "
            "again" +
            detail);
      if (result != -3) refuse(ftdi_get_error_string(context_));
    }
    refuse(serial.empty() ? "no FT232H, FT2232H or FT4232H is plugged in"
                          : "no FT232H, FT2232H or FT4232H with serial number " + serial + " is plugged in");
  }

  // MPSSE mode, nothing stale in either direction, the engine answering,
  // the output pins low.
  void startMpsse(std::uint8_t lowDirections, std::uint8_t highDirections, unsigned divisor) {
    if (ftdi_usb_reset(context_) < 0) refuseStep("resetting the device");
    if (ftdi_set_bitmode(context_, 0, BITMODE_RESET) < 0 || ftdi_set_bitmode(context_, 0, BITMODE_MPSSE) < 0)
      refuseStep("entering MPSSE mode");
    if (ftdi_tcioflush(context_) < 0) refuseStep("clearing the buffers");
    const std::uint8_t probe[] = {kBogusCommand, kSendImmediate};
    if (ftdi_write_data(context_, probe, sizeof probe) != static_cast<int>(sizeof probe)) refuseStep("writing");
    std::uint8_t answer[2] = {};
    if (!readAnswer(answer, 2) || answer[0] != kBadCommandAnswer || answer[1] != kBogusCommand)
      refuse("the MPSSE engine does not answer");
    std::vector<std::uint8_t> setup = {kNoDivideBy5,
                                       kTwoPhaseClocking,
                                       kSetClockDivisor,
                                       static_cast<std::uint8_t>(divisor & 0xFF),
                                       static_cast<std::uint8_t>(divisor >> 8),
                                       kLoopbackOff,
                                       kSetLowByte,
                                       0,
                                       lowDirections};
    if (highDirections) setup.insert(setup.end(), {kSetHighByte, 0, highDirections});
    setup.insert(setup.end(), {kReadLowByte, kSendImmediate});
    if (ftdi_write_data(context_, setup.data(), static_cast<int>(setup.size())) != static_cast<int>(setup.size()))
      refuseStep("setting the pins");
    // The pull-ups held every CS high until now: its answer shows the pins
    // low, and nothing reaches them before the first deselect has lasted.
    std::uint8_t pins = 0;
    if (!readAnswer(&pins, 1)) refuse("the MPSSE engine does not answer");
    std::this_thread::sleep_for(kFirstDeselect);
  }

  // Reads size answer bytes; false when they do not all come in time.
  bool readAnswer(std::uint8_t* answer, int size) {
    int got = 0;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (got < size && std::chrono::steady_clock::now() < deadline) {
      const int read = ftdi_read_data(context_, answer + got, size - got);
      if (read < 0) refuseStep("reading");
      got += read;
    }
    return got == size;
  }

  ftdi_context* context() const { return context_; }
  ftdi_context* release() {
    opened_ = false;
    return std::exchange(context_, nullptr);
  }

 private:
  const std::string& name_;
  ftdi_context* context_;
  bool opened_ = false;
};

// The pins of the low (ADBUS) or high (ACBUS) byte among pins.
std::uint8_t byteOf(std::uint64_t pins, bool high) {
  return static_cast<std::uint8_t>(pins >> (high ? kPinsPerByte : 0) & 0xFF);
}

std::uint64_t pinBit(int pin) { return std::uint64_t{1} << pin; }

// The divisor whose clock is the highest not above clockKhz.
unsigned divisorOf(unsigned clockKhz) {
  const unsigned halfPeriodCycles = (kMasterClockKhz / 2 + clockKhz - 1) / clockKhz;
  return halfPeriodCycles - 1;
}

}  // namespace

unsigned FtdiPort::defaultClockKhz(const LineLimits& limits) {
  const std::uint64_t halfPeriodNanos = std::uint64_t{limits.longest()} * 5 / 2;
  return static_cast<unsigned>(1'000'000 / (2 * halfPeriodNanos));
}

namespace {

bool onMpssePins(const Wiring& wiring, std::size_t socket) {
  return wiring.pin(socket, Line::Clk) == kMpsseClk && wiring.pin(socket, Line::Di) == kMpsseDataOut &&
         wiring.pin(socket, Line::Do) == kMpsseDataIn;
}

}  // namespace

const PinSet& FtdiPort::pinSet() {
  static const PinSet pins{pinOfName, nameOfPin, [](int pin) { return pin < 2 * kPinsPerByte; },
                           [](int pin) { return pin < 2 * kPinsPerByte; }};
  return pins;
}

const Wiring& FtdiPort::defaultWiring() {
  // CS, CLK, DI, ORG, DO of each socket.
  static const Wiring wiring{{{{3, 0, 1, 4, 2}, {11, 8, 9, 12, 10}}}};
  return wiring;
}

std::unique_ptr<FtdiPort> FtdiPort::open(const std::string& name, const std::string& serial, const Wiring& wiring,
                                         unsigned clockKhz) {
  OpeningDevice opening(name);
  opening.open(serial);
  if (!isMpsseChip(opening.context()->type)) opening.refuse("the device found is no FT232H, FT2232H or FT4232H");
  Wiring used = wiring;
  if (opening.context()->type == TYPE_4232H) {
    if (used.pins[1] == defaultWiring().pins[1]) used.pins[1].fill(kNotWired);
    for (std::size_t socket = 0; socket < kSocketCount; ++socket)
      if (onAcbus(used, socket))
        opening.refuse("the FT4232H has no ACBUS pins, which socket " + std::to_string(socket + 1) +
                       "'s wiring uses; give it ADBUS pins with --pins");
    if (!anySocketWired(used)) opening.refuse("the FT4232H has no ACBUS pins; give socket 1 ADBUS pins with --pins");
  }
  const std::uint64_t outputs = pinsCarrying(used, false);
  const unsigned divisor = divisorOf(clockKhz);
  opening.startMpsse(byteOf(outputs, false), byteOf(outputs, true), divisor);
  return std::unique_ptr<FtdiPort>(new FtdiPort(name, opening.release(), used, divisor));
}

FtdiPort::FtdiPort(std::string name, ftdi_context* device, const Wiring& wiring, unsigned divisor)
    : BitBangPort(wiring),
      name_(std::move(name)),
      device_(device),
      padRepeats_(static_cast<int>((divisor + kCyclesPerPinCommand) / kCyclesPerPinCommand)),
      lowDirections_(byteOf(outputPins(), false)),
      highDirections_(byteOf(outputPins(), true)),
      readLow_(byteOf(pinsCarrying(wiring, true), false) != 0),
      readHigh_(byteOf(pinsCarrying(wiring, true), true) != 0) {
  for (std::size_t socket = 0; socket < kSocketCount; ++socket) {
    clocked_[socket] = onMpssePins(wiring, socket);
    if (clocked_[socket]) clockedDi_ |= pinBit(kMpsseDataOut);
  }
}

// Every pin back to an input, so the clip can come off a powered board.
// The pull-ups then raise every line: CS goes last, after half a clock
// period low like every deselect, so that no chip is selected while its
// CLK rises.
FtdiPort::~FtdiPort() {
  try {
    flush();
  } catch (const platform::Error&) {
    // Already lost: nothing more to tell it.
  }
  if (!stopped()) {
    std::uint64_t csPins = 0;
    for (std::size_t socket = 0; socket < kSocketCount; ++socket)
      if (wiring().wired(socket, Line::Cs)) csPins |= pinBit(wiring().pin(socket, Line::Cs));
    std::vector<std::uint8_t> release;
    const auto releaseAllBut = [&](std::uint64_t driven) {
      release.insert(release.end(), {kSetLowByte, 0, byteOf(driven, false)});
      if (highDirections_) release.insert(release.end(), {kSetHighByte, 0, byteOf(driven, true)});
    };
    for (int repeat = 0; repeat <= padRepeats_; ++repeat) releaseAllBut(csPins);
    releaseAllBut(0);
    ftdi_write_data(device_, release.data(), static_cast<int>(release.size()));
    ftdi_set_bitmode(device_, 0, BITMODE_RESET);
  }
  ftdi_usb_close(device_);
  ftdi_free(device_);
}

std::optional<std::size_t> FtdiPort::clockRiseOf(std::uint64_t levels) const {
  for (std::size_t socket = 0; socket < kSocketCount; ++socket) {
    if (!clocked_[socket]) continue;
    const std::uint64_t clk = pinBit(wiring().pin(socket, Line::Clk));
    if ((levels ^ levels_) == clk && (levels & clk)) return socket;
  }
  return std::nullopt;
}

// A CLK rise of a clocked socket is held until the next access shows
// whether it is a pulse (CLK falls again, nothing else changes) and whether
// DO is sampled after it. A change of a clocked socket's DI alone waits for
// the next command: the chip looks at DI only on a rising edge.
void FtdiPort::queueOutputs(std::uint64_t levels) {
  if (held_ == HeldPulse::Rise && levels == beforeRise_) {
    held_ = HeldPulse::Pulse;
    levels_ = levels;
    return;
  }
  if (held_ != HeldPulse::None) sendHeld(false);
  if (const auto socket = clockRiseOf(levels)) {
    held_ = HeldPulse::Rise;
    heldSocket_ = *socket;
    beforeRise_ = levels_;
    levels_ = levels;
    return;
  }
  levels_ = levels;
  if (((levels ^ pinLevels_) & ~clockedDi_) != 0) queuePins(levels);
}

void FtdiPort::queuePins(std::uint64_t levels) {
  const std::uint8_t low = byteOf(levels, false);
  const std::uint8_t high = byteOf(levels, true);
  std::array<std::uint8_t, 3> last{};
  if (lowDirections_ && low != byteOf(pinLevels_, false)) {
    last = {kSetLowByte, low, lowDirections_};
    commands_.insert(commands_.end(), last.begin(), last.end());
  }
  if (highDirections_ && high != byteOf(pinLevels_, true)) {
    last = {kSetHighByte, high, highDirections_};
    commands_.insert(commands_.end(), last.begin(), last.end());
  }
  const std::uint64_t before = std::exchange(pinLevels_, levels);
  if (last[0] == 0) return;
  if (clockPulsesHarmNoChip(before, levels)) {
    // A whole period of the MPSSE's own clock, however fast its command
    // processor turns out to be.
    commands_.insert(commands_.end(), {kPulseClock, 0});
    return;
  }
  for (int repeat = 0; repeat < padRepeats_; ++repeat) commands_.insert(commands_.end(), last.begin(), last.end());
}

// CLK pulses show on AD0 only where it is an output, and leave it low. A
// chip whose CLK it is ignores them while its CS is low, and while it waits
// for a start bit with DI low (its CS just raised); any other line on AD0
// would see them.
bool FtdiPort::clockPulsesHarmNoChip(std::uint64_t before, std::uint64_t levels) const {
  if ((outputPins() & pinBit(kMpsseClk)) == 0) return true;
  if ((levels & pinBit(kMpsseClk)) != 0) return false;
  for (std::size_t socket = 0; socket < kSocketCount; ++socket)
    for (std::size_t line = 0; line < kLineCount; ++line) {
      if (wiring().pins[socket][line] != kMpsseClk) continue;
      if (static_cast<Line>(line) != Line::Clk || !wiring().wired(socket, Line::Cs)) return false;
      const std::uint64_t cs = pinBit(wiring().pin(socket, Line::Cs));
      if ((levels & cs) == 0) continue;
      const bool justSelected = (before & cs) == 0;
      const bool dataInLow = wiring().wired(socket, Line::Di) && (levels & pinBit(wiring().pin(socket, Line::Di))) == 0;
      if (!justSelected || !dataInLow) return false;
    }
  return true;
}

void FtdiPort::sendHeld(bool read) {
  const HeldPulse held = std::exchange(held_, HeldPulse::None);
  if (held == HeldPulse::Rise) {
    queuePins(levels_);
    return;
  }
  // The other lines as they were before the rise; DI too when reading, as a
  // clocked read leaves the data-out pin alone.
  const std::uint64_t ignored = read ? 0 : pinBit(kMpsseDataOut);
  if (((beforeRise_ ^ pinLevels_) & ~ignored) != 0) queuePins(beforeRise_);
  if (read) {
    commands_.insert(commands_.end(), {kClockBitIn, 0});
    queueAnswer(Answer::ClockedBit);
    return;
  }
  const bool di = (beforeRise_ & pinBit(kMpsseDataOut)) != 0;
  commands_.insert(commands_.end(), {kClockBitOut, 0, static_cast<std::uint8_t>(di ? 0x80 : 0)});
  pinLevels_ = (pinLevels_ & ~pinBit(kMpsseDataOut)) | (beforeRise_ & pinBit(kMpsseDataOut));
}

void FtdiPort::queueInputRead() {
  if (held_ == HeldPulse::Pulse) {
    sendHeld(true);
    return;
  }
  if (held_ == HeldPulse::Rise) sendHeld(false);
  if (readLow_) commands_.push_back(kReadLowByte);
  if (readHigh_) commands_.push_back(kReadHighByte);
  queueAnswer(Answer::PinBytes);
}

void FtdiPort::queueAnswer(Answer kind) {
  answers_.push_back(kind);
  answerBytes_ += kind == Answer::ClockedBit ? 1 : static_cast<std::size_t>(readLow_ + readHigh_);
  if (answerBytes_ + 2 > kMaxAnswerBytes) exchange();
}

void FtdiPort::transfer(std::vector<std::uint64_t>& inputs) {
  if (held_ != HeldPulse::None) sendHeld(false);
  if (pinLevels_ != levels_) queuePins(levels_);
  exchange();
  inputs.insert(inputs.end(), answered_.begin(), answered_.end());
  answered_.clear();
}

void FtdiPort::exchange() {
  if (commands_.empty()) return;
  if (!answers_.empty()) commands_.push_back(kSendImmediate);
  const int size = static_cast<int>(commands_.size());
  const int written = ftdi_write_data(device_, commands_.data(), size);
  if (written < 0) fail(std::string("writing failed: ") + ftdi_get_error_string(device_));
  if (written != size) fail("it took " + std::to_string(written) + " of " + std::to_string(size) + " bytes");
  commands_.clear();

  std::vector<std::uint8_t> answer(answerBytes_);
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  const auto late = [&] {
    fail("it answered " + std::to_string(got) + " of " + std::to_string(answer.size()) + " bytes");
  };
  while (got < answer.size()) {
    const int read = ftdi_read_data(device_, answer.data() + got, static_cast<int>(answer.size() - got));
    if (read == LIBUSB_ERROR_TIMEOUT) late();
    if (read == LIBUSB_ERROR_NO_DEVICE) fail("it was unplugged");
    if (read < 0) fail(std::string("reading failed: ") + ftdi_get_error_string(device_));
    got += static_cast<std::size_t>(read);
    if (got < answer.size() && std::chrono::steady_clock::now() >= deadline) late();
  }
  std::size_t next = 0;
  for (const Answer kind : answers_) {
    if (kind == Answer::ClockedBit) {
      // Only the clocked socket is selected, so every other DO shows the pull-up.
      const std::uint64_t dataIn = pinBit(kMpsseDataIn);
      answered_.push_back((answer[next++] & 1) ? ~std::uint64_t{0} : ~dataIn);
      continue;
    }
    std::uint64_t levels = 0;
    if (readLow_) levels |= answer[next++];
    if (readHigh_) levels |= std::uint64_t{answer[next++]} << kPinsPerByte;
    answered_.push_back(levels);
  }
  answers_.clear();
  answerBytes_ = 0;
}

void FtdiPort::fail(const std::string& what) { stopAnswering("port " + name_ + " stopped answering: " + what); }

}  // namespace ports
