#include "ports/gpio/gpio_port.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/text.h"
#include "ports/gpio/gpio_lines.h"
#include "ports/port_open_error.h"

namespace ports {

namespace {

constexpr const char* kConsumer = "prog93";

std::optional<int> pinOfName(std::string_view name) {
  if (name.size() > 4 && platform::sameIgnoringCase(name.substr(0, 4), "gpio")) name.remove_prefix(4);
  int pin = -1;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pin);
  if (name.empty() || error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return pin;
}

std::string reasonOf(int error) {
  std::string reason = std::strerror(error);
  if (error == EACCES || error == EPERM) reason += " (the user must be in the gpio group)";
  return reason;
}

}  // namespace

const PinSet& GpioPort::pinSet() {
  static const PinSet pins{pinOfName, [](int pin) { return std::to_string(pin); }, [](int) { return true; },
                           [](int) { return true; }};
  return pins;
}

GpioPort::GpioPort(const std::string& name, const std::string& chip, const Wiring& wiring, platform::Clock& clock,
                   const LineLimits& limits)
    : BitBangPort(wiring), name_(name), pacer_(clock, limits), lines_(std::make_unique<GpioLines>()) {
  auto refuse = [&](const std::string& reason) {
    lines_.reset();  // gives back whatever was requested and closes the chip
    throw PortOpenError("cannot open port " + name_ + ": " + reason);
  };
  if (!anySocketWired(wiring))
    refuse(
        "a GPIO controller has no default wiring; give it with --pins, for example "
        "--pins cs1=8,clk1=11,di1=10,do1=9,org1=25");
  if (!lines_->open(chip)) refuse(reasonOf(errno));
  const unsigned lineCount = lines_->lineCount();

  std::vector<unsigned> outputs, inputs;
  for (std::size_t socket = 0; socket < kSocketCount; ++socket)
    for (std::size_t index = 0; index < kLineCount; ++index) {
      const Line which = static_cast<Line>(index);
      const int pin = wiring.pin(socket, which);
      if (pin == kNotWired) continue;
      const std::string line = "line " + std::to_string(pin) + " (" + wireName(socket, which) + ")";
      if (static_cast<unsigned>(pin) >= lineCount)
        refuse(line + " is not there: the chip has lines 0 to " + std::to_string(lineCount - 1));
      if (const std::optional<std::string> holder = lines_->holderOf(static_cast<unsigned>(pin)))
        refuse(line + " is taken by " + (holder->empty() ? "another user" : "\"" + *holder + "\"") +
               "; free it or wire another line");
      const bool input = which == Line::Do;
      (input ? inputs : outputs).push_back(static_cast<unsigned>(pin));
      (input ? inputPins_ : outputPins_).push_back(pin);
    }
  if (!lines_->request(outputs, inputs, kConsumer)) refuse("requesting its lines failed: " + reasonOf(errno));
  values_.resize(std::max(outputs.size(), inputs.size()));
  pacer_.changed();  // the request drove the outputs low
}

GpioPort::~GpioPort() = default;

void GpioPort::queueOutputs(std::uint64_t levels) {
  for (std::size_t i = 0; i < outputPins_.size(); ++i) values_[i] = (levels >> outputPins_[i]) & 1;
  pacer_.awaitPace();
  if (!lines_->setOutputs(values_.data())) fail("setting its lines failed", errno);
  pacer_.changed();
}

void GpioPort::queueInputRead() {
  pacer_.awaitPace();
  if (!lines_->readInputs(values_.data())) fail("reading its lines failed", errno);
  std::uint64_t levels = 0;
  for (std::size_t i = 0; i < inputPins_.size(); ++i)
    if (values_[i]) levels |= std::uint64_t{1} << inputPins_[i];
  read_.push_back(levels);
}

void GpioPort::transfer(std::vector<std::uint64_t>& inputs) {
  inputs.insert(inputs.end(), read_.begin(), read_.end());
  read_.clear();
}

void GpioPort::fail(const char* what, int error) {
  stopAnswering("port " + name_ + " stopped answering: " + what + ": " + std::strerror(error));
}

}  // namespace ports
