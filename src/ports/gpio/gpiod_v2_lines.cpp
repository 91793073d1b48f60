// The GPIO lines through libgpiod 2.x: one request holds the outputs and
// the inputs, each with its own settings, and values are set and read by
// offset.
#include <gpiod.h>

#include <algorithm>
#include <cerrno>

#include "ports/gpio/gpio_lines.h"

namespace ports {

struct GpioLines::Handles {
  gpiod_chip* chip = nullptr;
  gpiod_line_request* request = nullptr;
  std::vector<unsigned> outputs;
  std::vector<unsigned> inputs;
  std::vector<gpiod_line_value> values;  // room for the values of one call
};

GpioLines::GpioLines() : handles_(std::make_unique<Handles>()) {}

GpioLines::~GpioLines() {
  if (handles_->request) gpiod_line_request_release(handles_->request);
  if (handles_->chip) gpiod_chip_close(handles_->chip);
}

namespace {

// 2.x opens a chip by its path alone: a name or number means the one in /dev.
std::string pathOfChip(const std::string& chip) {
  if (chip.find('/') != std::string::npos) return chip;
  if (!chip.empty() && chip.find_first_not_of("0123456789") == std::string::npos) return "/dev/gpiochip" + chip;
  return "/dev/" + chip;
}

// The library's objects that a request is made from, each freed with its own call.
template <typename Object, void (*free)(Object*)>
struct Owned {
  Object* object;
  ~Owned() {
    if (object) free(object);
  }
};

}  // namespace

bool GpioLines::open(const std::string& chip) {
  handles_->chip = gpiod_chip_open(pathOfChip(chip).c_str());
  return handles_->chip != nullptr;
}

unsigned GpioLines::lineCount() {
  const Owned<gpiod_chip_info, gpiod_chip_info_free> info{gpiod_chip_get_info(handles_->chip)};
  return info.object ? static_cast<unsigned>(gpiod_chip_info_get_num_lines(info.object)) : 0;
}

std::optional<std::string> GpioLines::holderOf(unsigned offset) {
  const Owned<gpiod_line_info, gpiod_line_info_free> info{gpiod_chip_get_line_info(handles_->chip, offset)};
  if (!info.object || !gpiod_line_info_is_used(info.object)) return std::nullopt;
  const char* consumer = gpiod_line_info_get_consumer(info.object);
  return consumer ? consumer : "";
}

bool GpioLines::request(const std::vector<unsigned>& outputs, const std::vector<unsigned>& inputs,
                        const char* consumer) {
  const Owned<gpiod_line_settings, gpiod_line_settings_free> output{gpiod_line_settings_new()};
  const Owned<gpiod_line_settings, gpiod_line_settings_free> input{gpiod_line_settings_new()};
  const Owned<gpiod_line_config, gpiod_line_config_free> lines{gpiod_line_config_new()};
  const Owned<gpiod_request_config, gpiod_request_config_free> config{gpiod_request_config_new()};
  if (!output.object || !input.object || !lines.object || !config.object) return false;
  if (gpiod_line_settings_set_direction(output.object, GPIOD_LINE_DIRECTION_OUTPUT) != 0 ||
      gpiod_line_settings_set_output_value(output.object, GPIOD_LINE_VALUE_INACTIVE) != 0 ||
      gpiod_line_settings_set_direction(input.object, GPIOD_LINE_DIRECTION_INPUT) != 0 ||
      gpiod_line_settings_set_bias(input.object, GPIOD_LINE_BIAS_PULL_UP) != 0)
    return false;
  if ((!outputs.empty() &&
       gpiod_line_config_add_line_settings(lines.object, outputs.data(), outputs.size(), output.object) != 0) ||
      (!inputs.empty() &&
       gpiod_line_config_add_line_settings(lines.object, inputs.data(), inputs.size(), input.object) != 0))
    return false;
  gpiod_request_config_set_consumer(config.object, consumer);
  handles_->request = gpiod_chip_request_lines(handles_->chip, config.object, lines.object);
  if (!handles_->request) return false;
  handles_->outputs = outputs;
  handles_->inputs = inputs;
  handles_->values.resize(std::max(outputs.size(), inputs.size()));
  return true;
}

bool GpioLines::setOutputs(const int* values) {
  for (std::size_t i = 0; i < handles_->outputs.size(); ++i)
    handles_->values[i] = values[i] ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE;
  return gpiod_line_request_set_values_subset(handles_->request, handles_->outputs.size(), handles_->outputs.data(),
                                              handles_->values.data()) == 0;
}

bool GpioLines::readInputs(int* values) {
  if (gpiod_line_request_get_values_subset(handles_->request, handles_->inputs.size(), handles_->inputs.data(),
                                           handles_->values.data()) != 0)
    return false;
  for (std::size_t i = 0; i < handles_->inputs.size(); ++i) values[i] = handles_->values[i] == GPIOD_LINE_VALUE_ACTIVE;
  return true;
}

}  // namespace ports
