#include "ports/gpio/gpio_port.h"

#include <gpiod.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/text.h"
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

struct GpioPort::Lines {
  gpiod_line_bulk outputs = GPIOD_LINE_BULK_INITIALIZER;
  gpiod_line_bulk inputs = GPIOD_LINE_BULK_INITIALIZER;
  std::vector<int> outputPins;  // the pin of each line of outputs, in order
  std::vector<int> inputPins;
  bool outputsRequested = false;
  bool inputsRequested = false;
};

const PinSet& GpioPort::pinSet() {
  static const PinSet pins{pinOfName, [](int pin) { return std::to_string(pin); }, [](int) { return true; },
                           [](int) { return true; }};
  return pins;
}

GpioPort::GpioPort(const std::string& name, const std::string& chip, const Wiring& wiring)
    : BitBangPort(wiring), name_(name), lines_(std::make_unique<Lines>()) {
  auto refuse = [&](const std::string& reason) {
    if (chip_) {
      if (lines_->outputsRequested) gpiod_line_release_bulk(&lines_->outputs);
      gpiod_chip_close(chip_);
    }
    throw PortOpenError("cannot open port " + name_ + ": " + reason);
  };
  if (!anySocketWired(wiring))
    refuse("a GPIO controller has no default wiring; give it with --pins, for example "
           "--pins cs1=8,clk1=11,di1=10,do1=9,org1=25");
  chip_ = gpiod_chip_open_lookup(chip.c_str());
  if (!chip_) refuse(reasonOf(errno));
  const unsigned lineCount = gpiod_chip_num_lines(chip_);

  for (std::size_t socket = 0; socket < kSocketCount; ++socket)
    for (std::size_t index = 0; index < kLineCount; ++index) {
      const Line which = static_cast<Line>(index);
      const int pin = wiring.pin(socket, which);
      if (pin == kNotWired) continue;
      const std::string line = "line " + std::to_string(pin) + " (" + wireName(socket, which) + ")";
      if (static_cast<unsigned>(pin) >= lineCount)
        refuse(line + " is not there: the chip has lines 0 to " + std::to_string(lineCount - 1));
      gpiod_line* handle = gpiod_chip_get_line(chip_, static_cast<unsigned>(pin));
      if (!handle) refuse(line + ": " + reasonOf(errno));
      if (gpiod_line_is_used(handle)) {
        const char* holder = gpiod_line_consumer(handle);
        refuse(line + " is taken by " + (holder && *holder ? "\"" + std::string(holder) + "\"" : "another user") +
               "; free it or wire another line");
      }
      const bool input = which == Line::Do;
      gpiod_line_bulk_add(input ? &lines_->inputs : &lines_->outputs, handle);
      (input ? lines_->inputPins : lines_->outputPins).push_back(pin);
    }

  const std::vector<int> lowLevels(lines_->outputPins.size(), 0);
  if (gpiod_line_request_bulk_output(&lines_->outputs, kConsumer, lowLevels.data()) != 0)
    refuse("requesting the output lines failed: " + reasonOf(errno));
  lines_->outputsRequested = true;
  if (gpiod_line_request_bulk_input(&lines_->inputs, kConsumer) != 0)
    refuse("requesting the DO lines failed: " + reasonOf(errno));
  lines_->inputsRequested = true;
}

GpioPort::~GpioPort() {
  if (lines_->inputsRequested) gpiod_line_release_bulk(&lines_->inputs);
  if (lines_->outputsRequested) gpiod_line_release_bulk(&lines_->outputs);
  gpiod_chip_close(chip_);
}

void GpioPort::queueOutputs(std::uint64_t levels) {
  int values[GPIOD_LINE_BULK_MAX_LINES];
  for (std::size_t i = 0; i < lines_->outputPins.size(); ++i) values[i] = (levels >> lines_->outputPins[i]) & 1;
  if (gpiod_line_set_value_bulk(&lines_->outputs, values) != 0) fail("setting its lines failed", errno);
}

void GpioPort::queueInputRead() {
  int values[GPIOD_LINE_BULK_MAX_LINES];
  if (gpiod_line_get_value_bulk(&lines_->inputs, values) != 0) fail("reading its lines failed", errno);
  std::uint64_t levels = 0;
  for (std::size_t i = 0; i < lines_->inputPins.size(); ++i)
    if (values[i]) levels |= std::uint64_t{1} << lines_->inputPins[i];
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
