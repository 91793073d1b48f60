// The GPIO lines through libgpiod 1.x: lines taken from the chip one by one
// and requested, set and read as bulks.
#include <gpiod.h>

#include <cerrno>
#include <string_view>

#include "ports/gpio/gpio_lines.h"

namespace ports {

struct GpioLines::Handles {
  gpiod_chip* chip = nullptr;
  gpiod_line_bulk outputs = GPIOD_LINE_BULK_INITIALIZER;
  gpiod_line_bulk inputs = GPIOD_LINE_BULK_INITIALIZER;
  bool outputsRequested = false;
  bool inputsRequested = false;
};

GpioLines::GpioLines() : handles_(std::make_unique<Handles>()) {}

GpioLines::~GpioLines() {
  if (handles_->inputsRequested) gpiod_line_release_bulk(&handles_->inputs);
  if (handles_->outputsRequested) gpiod_line_release_bulk(&handles_->outputs);
  if (handles_->chip) gpiod_chip_close(handles_->chip);
}

namespace {

// A name that is no path, number or device name (gpiochipN) can only be a label.
bool couldOnlyBeALabel(std::string_view chip) {
  constexpr std::string_view kDeviceName = "gpiochip";
  if (chip.empty() || chip.find('/') != std::string_view::npos) return false;
  if (chip.substr(0, kDeviceName.size()) == kDeviceName) chip.remove_prefix(kDeviceName.size());
  return chip.empty() || chip.find_first_not_of("0123456789") != std::string_view::npos;
}

}  // namespace

bool GpioLines::open(const std::string& chip) {
  handles_->chip = gpiod_chip_open_lookup(chip.c_str());
  if (handles_->chip) return true;
  if (errno != ENOENT || !couldOnlyBeALabel(chip)) return false;
  // The library reads the labels by opening every chip, and a chip this user
  // may not open hides them all: the label seems not to be there. Opening
  // every chip once more tells why.
  if (gpiod_chip_iter* chips = gpiod_chip_iter_new()) {
    gpiod_chip_iter_free(chips);
    errno = ENOENT;
  } else if (errno != EACCES && errno != EPERM) {
    errno = ENOENT;
  }
  return false;
}

unsigned GpioLines::lineCount() { return gpiod_chip_num_lines(handles_->chip); }

std::optional<std::string> GpioLines::holderOf(unsigned offset) {
  gpiod_line* line = gpiod_chip_get_line(handles_->chip, offset);
  if (!line || !gpiod_line_is_used(line)) return std::nullopt;
  const char* consumer = gpiod_line_consumer(line);
  return consumer ? consumer : "";
}

namespace {

bool bulkOf(gpiod_chip* chip, const std::vector<unsigned>& offsets, gpiod_line_bulk& bulk) {
  if (offsets.size() > GPIOD_LINE_BULK_MAX_LINES) {
    errno = EINVAL;
    return false;
  }
  for (const unsigned offset : offsets) {
    gpiod_line* line = gpiod_chip_get_line(chip, offset);
    if (!line) return false;
    gpiod_line_bulk_add(&bulk, line);
  }
  return true;
}

}  // namespace

bool GpioLines::request(const std::vector<unsigned>& outputs, const std::vector<unsigned>& inputs,
                        const char* consumer) {
  if (!bulkOf(handles_->chip, outputs, handles_->outputs) || !bulkOf(handles_->chip, inputs, handles_->inputs))
    return false;
  const std::vector<int> lowLevels(outputs.size(), 0);
  if (gpiod_line_request_bulk_output(&handles_->outputs, consumer, lowLevels.data()) != 0) return false;
  handles_->outputsRequested = true;
  if (gpiod_line_request_bulk_input_flags(&handles_->inputs, consumer, GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP) != 0)
    return false;
  handles_->inputsRequested = true;
  return true;
}

bool GpioLines::setOutputs(const int* values) { return gpiod_line_set_value_bulk(&handles_->outputs, values) == 0; }

bool GpioLines::readInputs(int* values) { return gpiod_line_get_value_bulk(&handles_->inputs, values) == 0; }

}  // namespace ports
