#include "ports/ftdi/ftdi_port.h"

#include <ftdi.h>

#include <array>
#include <cctype>
#include <optional>
#include <chrono>
#include <utility>

#include "platform/program_exit.h"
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
constexpr std::uint8_t kSendImmediate = 0x87;
// A command the MPSSE does not know: it answers 0xFA and the command, which
// shows that the engine runs and that nothing stale is in the way.
constexpr std::uint8_t kBogusCommand = 0xAA;
constexpr std::uint8_t kBadCommandAnswer = 0xFA;

// At most this many answer bytes are left waiting in the device, well
// inside the smallest chip's 1 KiB buffer, so the engine never stalls.
constexpr std::size_t kMaxAnswerBytes = 512;
// How long an answer may take before the device counts as gone.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(1000);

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
  }
  ~OpeningDevice() {
    if (!context_) return;
    if (opened_) ftdi_usb_close(context_);
    ftdi_free(context_);
  }

  [[noreturn]] void refuse(const std::string& reason) { throw PortOpenError("cannot open port " + name_ + ": " + reason); }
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
      if (result == -5) refuse("device is busy, another program or driver holds it" + detail);
      if (result != -3) refuse(ftdi_get_error_string(context_));
    }
    refuse(serial.empty() ? "no FT232H, FT2232H or FT4232H is plugged in"
                          : "no FT232H, FT2232H or FT4232H with serial number " + serial + " is plugged in");
  }

  // MPSSE mode, nothing stale in either direction, the engine answering,
  // the output pins low.
  void startMpsse(std::uint8_t lowDirections, std::uint8_t highDirections) {
    if (ftdi_usb_reset(context_) < 0) refuseStep("resetting the device");
    if (ftdi_set_bitmode(context_, 0, BITMODE_RESET) < 0 || ftdi_set_bitmode(context_, 0, BITMODE_MPSSE) < 0)
      refuseStep("entering MPSSE mode");
    if (ftdi_tcioflush(context_) < 0) refuseStep("clearing the buffers");
    const std::uint8_t probe[] = {kBogusCommand, kSendImmediate};
    if (ftdi_write_data(context_, probe, sizeof probe) != static_cast<int>(sizeof probe)) refuseStep("writing");
    std::uint8_t answer[2] = {};
    int got = 0;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (got < 2 && std::chrono::steady_clock::now() < deadline) {
      const int read = ftdi_read_data(context_, answer + got, 2 - got);
      if (read < 0) refuseStep("reading");
      got += read;
    }
    if (got < 2 || answer[0] != kBadCommandAnswer || answer[1] != kBogusCommand)
      refuse("the MPSSE engine does not answer");
    std::vector<std::uint8_t> setup = {kLoopbackOff, kSetLowByte, 0, lowDirections};
    if (highDirections) setup.insert(setup.end(), {kSetHighByte, 0, highDirections});
    if (ftdi_write_data(context_, setup.data(), static_cast<int>(setup.size())) != static_cast<int>(setup.size()))
      refuseStep("setting the pins");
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

std::unique_ptr<FtdiPort> FtdiPort::open(const std::string& name, const std::string& serial, const Wiring& wiring) {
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
  opening.startMpsse(byteOf(outputs, false), byteOf(outputs, true));
  return std::unique_ptr<FtdiPort>(new FtdiPort(name, opening.release(), used));
}

FtdiPort::FtdiPort(std::string name, ftdi_context* device, const Wiring& wiring)
    : BitBangPort(wiring),
      name_(std::move(name)),
      device_(device),
      lowDirections_(byteOf(outputPins(), false)),
      highDirections_(byteOf(outputPins(), true)),
      readLow_(byteOf(pinsCarrying(wiring, true), false) != 0),
      readHigh_(byteOf(pinsCarrying(wiring, true), true) != 0) {}

// Every pin back to an input, so the clip can come off a powered board.
FtdiPort::~FtdiPort() {
  try {
    flush();
  } catch (const platform::ProgramExit&) {
    // Already lost: nothing more to tell it.
  }
  if (!stopped()) {
    const std::uint8_t release[] = {kSetLowByte, 0, 0, kSetHighByte, 0, 0};
    ftdi_write_data(device_, release, highDirections_ ? sizeof release : sizeof release / 2);
    ftdi_set_bitmode(device_, 0, BITMODE_RESET);
  }
  ftdi_usb_close(device_);
  ftdi_free(device_);
}

void FtdiPort::queueOutputs(std::uint64_t levels) {
  const int low = static_cast<int>(levels & 0xFF);
  const int high = static_cast<int>(levels >> kPinsPerByte & 0xFF);
  if (lowDirections_ && low != lowSent_)
    commands_.insert(commands_.end(), {kSetLowByte, static_cast<std::uint8_t>(low), lowDirections_});
  if (highDirections_ && high != highSent_)
    commands_.insert(commands_.end(), {kSetHighByte, static_cast<std::uint8_t>(high), highDirections_});
  lowSent_ = low;
  highSent_ = high;
}

void FtdiPort::queueInputRead() {
  if (readLow_) commands_.push_back(kReadLowByte);
  if (readHigh_) commands_.push_back(kReadHighByte);
  ++pendingReads_;
  const std::size_t answerBytes = static_cast<std::size_t>(pendingReads_) * (readLow_ + readHigh_);
  if (answerBytes + 2 > kMaxAnswerBytes) exchange();
}

void FtdiPort::transfer(std::vector<std::uint64_t>& inputs) {
  exchange();
  inputs.insert(inputs.end(), answered_.begin(), answered_.end());
  answered_.clear();
}

void FtdiPort::exchange() {
  if (commands_.empty()) return;
  if (pendingReads_ > 0) commands_.push_back(kSendImmediate);
  const int size = static_cast<int>(commands_.size());
  const int written = ftdi_write_data(device_, commands_.data(), size);
  if (written < 0) fail(std::string("writing failed: ") + ftdi_get_error_string(device_));
  if (written != size) fail("it took " + std::to_string(written) + " of " + std::to_string(size) + " bytes");
  commands_.clear();

  const int bytesPerRead = readLow_ + readHigh_;
  std::vector<std::uint8_t> answer(static_cast<std::size_t>(pendingReads_ * bytesPerRead));
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  while (got < answer.size()) {
    const int read = ftdi_read_data(device_, answer.data() + got, static_cast<int>(answer.size() - got));
    if (read < 0) fail(std::string("reading failed: ") + ftdi_get_error_string(device_));
    got += static_cast<std::size_t>(read);
    if (got < answer.size() && std::chrono::steady_clock::now() >= deadline)
      fail("it answered " + std::to_string(got) + " of " + std::to_string(answer.size()) + " bytes");
  }
  for (std::size_t at = 0; at < answer.size(); at += static_cast<std::size_t>(bytesPerRead)) {
    std::uint64_t levels = 0;
    std::size_t next = at;
    if (readLow_) levels |= answer[next++];
    if (readHigh_) levels |= std::uint64_t{answer[next]} << kPinsPerByte;
    answered_.push_back(levels);
  }
  pendingReads_ = 0;
}

void FtdiPort::fail(const std::string& what) { stopAnswering("port " + name_ + " stopped answering: " + what); }

}  // namespace ports
