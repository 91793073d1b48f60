// The libgpiod 2.x library, as far as the GPIO back-end uses it, answered
// by the fake chip as the library's documentation (gpiod.h of libgpiod 2)
// and the GPIO character device's uAPI describe it. Linked in place of the
// library into the test program of the back-end's 2.x code.
#include "gpiod.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_gpiod.h"

using testsupport::FakeGpioChip;

// Answers the libgpiod 2 calls from the FakeGpioChip that is plugged in when a call comes. The
// library's opaque types are small heap objects here, each freed by its own call; the lines' state
// stays in the fake chip, which the calls look up again through plugged() instead of using the
// chip handle. Settings are copied into a line config, and gpiod_chip_request_lines turns that
// config into a request, whose offsets are the ones that may be read and written until its
// release. A call that fails sets errno and returns null or -1.
struct gpiod_chip {};
struct gpiod_chip_info {
  std::size_t lines;
};
// Filled once by gpiod_chip_get_line_info, so it does not follow requests or releases made later.
struct gpiod_line_info {
  bool used;
  std::string consumer;
};
// A new settings object: direction and bias as is, output value inactive.
struct gpiod_line_settings {
  gpiod_line_direction direction = GPIOD_LINE_DIRECTION_AS_IS;
  gpiod_line_bias bias = GPIOD_LINE_BIAS_AS_IS;
  gpiod_line_value value = GPIOD_LINE_VALUE_INACTIVE;
};
struct gpiod_line_config {
  std::vector<std::pair<unsigned, gpiod_line_settings>> lines;  // in the order added
};
struct gpiod_request_config {
  std::string consumer;
};
// Keeps the offsets in the line config's order, for the subset check of reads and writes and for
// handing the lines back on release.
struct gpiod_line_request {
  std::vector<unsigned> offsets;
};

namespace {

// Sets errno and passes the caller's failure value through, so that a call can fail in a single
// return statement.
template <typename Result>
Result failWith(int error, Result result) {
  errno = error;
  return result;
}

FakeGpioChip::Bias biasOf(gpiod_line_bias bias) {
  switch (bias) {
    case GPIOD_LINE_BIAS_PULL_UP: return FakeGpioChip::Bias::PullUp;
    case GPIOD_LINE_BIAS_PULL_DOWN: return FakeGpioChip::Bias::PullDown;
    case GPIOD_LINE_BIAS_DISABLED: return FakeGpioChip::Bias::Disabled;
    // Takes in "as is" and any value without a case of its own.
    default: return FakeGpioChip::Bias::AsIs;
  }
}

// The values of a subset must be of lines in the request.
bool allRequested(const gpiod_line_request* request, std::size_t count, const unsigned* offsets) {
  // Stops at the first offset outside the request; with a count of 0 nothing is checked and the
  // answer is true.
  for (std::size_t i = 0; i < count; ++i)
    if (std::find(request->offsets.begin(), request->offsets.end(), offsets[i]) == request->offsets.end()) return false;
  return true;
}

}  // namespace

bool testsupport::FakeGpioChip::findsChipsByLabel() { return false; }

extern "C" {

gpiod_chip* gpiod_chip_open(const char* path) {
  FakeGpioChip* fake = FakeGpioChip::plugged();
  // A std::string must not be built from a null pointer, so a null path becomes an empty one.
  const std::string wanted = path ? path : "";
  // Error numbers, with 0 for success. With no chip plugged in, the denied path still fails with
  // EACCES and any other with ENOENT.
  const int error = fake ? fake->openChip(wanted) : (wanted == FakeGpioChip::kDeniedChipPath ? EACCES : ENOENT);
  if (error) return failWith<gpiod_chip*>(error, nullptr);
  return new gpiod_chip{};
}

// A line request has a file descriptor of its own: closing the chip leaves
// its lines requested until the request is released.
void gpiod_chip_close(gpiod_chip* chip) {
  if (!chip) return;
  // The handle below is deleted even if the fake chip has been unplugged in the meantime.
  if (FakeGpioChip* fake = FakeGpioChip::plugged()) fake->closeChip(false);
  delete chip;
}

gpiod_chip_info* gpiod_chip_get_info(gpiod_chip*) { return new gpiod_chip_info{FakeGpioChip::kLineCount}; }
void gpiod_chip_info_free(gpiod_chip_info* info) { delete info; }
std::size_t gpiod_chip_info_get_num_lines(gpiod_chip_info* info) { return info->lines; }

gpiod_line_info* gpiod_chip_get_line_info(gpiod_chip*, unsigned offset) {
  const FakeGpioChip* fake = FakeGpioChip::plugged();
  // Valid offsets run from 0 to kLineCount - 1.
  if (!fake || offset >= FakeGpioChip::kLineCount) return failWith<gpiod_line_info*>(EINVAL, nullptr);
  return new gpiod_line_info{fake->used(offset), fake->consumer(offset)};
}
void gpiod_line_info_free(gpiod_line_info* info) { delete info; }
bool gpiod_line_info_is_used(gpiod_line_info* info) { return info->used; }
const char* gpiod_line_info_get_consumer(gpiod_line_info* info) {
  // A line without a consumer gives null, not an empty string. The text belongs to info and goes
  // with it when info is freed.
  return info->consumer.empty() ? nullptr : info->consumer.c_str();
}

gpiod_line_settings* gpiod_line_settings_new() { return new gpiod_line_settings{}; }
void gpiod_line_settings_free(gpiod_line_settings* settings) { delete settings; }
// Like the two setters after it, stores the value unchecked and reports success; a line config
// takes it over only when the settings are added.
int gpiod_line_settings_set_direction(gpiod_line_settings* settings, gpiod_line_direction direction) {
  settings->direction = direction;
  return 0;
}
int gpiod_line_settings_set_bias(gpiod_line_settings* settings, gpiod_line_bias bias) {
  settings->bias = bias;
  return 0;
}
int gpiod_line_settings_set_output_value(gpiod_line_settings* settings, gpiod_line_value value) {
  settings->value = value;
  return 0;
}

gpiod_line_config* gpiod_line_config_new() { return new gpiod_line_config{}; }
void gpiod_line_config_free(gpiod_line_config* config) { delete config; }
// The settings are copied; an offset given again takes the later settings.
int gpiod_line_config_add_line_settings(gpiod_line_config* config, const unsigned* offsets, std::size_t count,
                                        gpiod_line_settings* settings) {
  if (count == 0) return failWith(EINVAL, -1);
  for (std::size_t i = 0; i < count; ++i) {
    std::erase_if(config->lines, [&](const auto& line) { return line.first == offsets[i]; });
    config->lines.emplace_back(offsets[i], *settings);
  }
  return 0;
}

gpiod_request_config* gpiod_request_config_new() { return new gpiod_request_config{}; }
void gpiod_request_config_free(gpiod_request_config* config) { delete config; }
void gpiod_request_config_set_consumer(gpiod_request_config* config, const char* consumer) {
  config->consumer = consumer ? consumer : "";
}

// An empty line config is an error; the lines are requested in the order
// their settings were added.
gpiod_line_request* gpiod_chip_request_lines(gpiod_chip*, gpiod_request_config* requestConfig,
                                             gpiod_line_config* lineConfig) {
  FakeGpioChip* fake = FakeGpioChip::plugged();
  // Checked before the request is allocated, so this way out has nothing to free.
  if (!fake || !lineConfig || lineConfig->lines.empty()) return failWith<gpiod_line_request*>(EINVAL, nullptr);
  std::vector<FakeGpioChip::LineRequest> lines;
  auto* request = new gpiod_line_request{};
  for (const auto& [offset, settings] : lineConfig->lines) {
    // Only an explicit output direction counts; "as is" is passed on as not an output.
    const bool output = settings.direction == GPIOD_LINE_DIRECTION_OUTPUT;
    // The initial level matters for outputs alone: an input whose settings say ACTIVE is still
    // passed on with false.
    lines.push_back({offset, output, output && settings.value == GPIOD_LINE_VALUE_ACTIVE, biasOf(settings.bias)});
    request->offsets.push_back(offset);
  }
  // The fake chip takes all the lines in one call and returns 0 or an error number. Without a
  // request config it gets a null consumer, with one whose consumer was never set an empty string.
  if (const int error = fake->request(lines, requestConfig ? requestConfig->consumer.c_str() : nullptr)) {
    delete request;
    return failWith<gpiod_line_request*>(error, nullptr);
  }
  return request;
}

void gpiod_line_request_release(gpiod_line_request* request) {
  // The fake reads the offsets out of the request, so this has to come before the delete.
  if (FakeGpioChip* fake = FakeGpioChip::plugged()) fake->release(request->offsets.data(), request->offsets.size());
  delete request;
}

int gpiod_line_request_get_values_subset(gpiod_line_request* request, std::size_t count, const unsigned* offsets,
                                         gpiod_line_value* values) {
  FakeGpioChip* fake = FakeGpioChip::plugged();
  if (!fake || !allRequested(request, count, offsets)) return failWith(EINVAL, -1);
  std::vector<int> levels(count);
  // The levels go into a buffer of their own first, so the caller's values stay untouched when the
  // read fails.
  if (const int error = fake->getValues(offsets, levels.data(), count)) return failWith(error, -1);
  for (std::size_t i = 0; i < count; ++i) values[i] = levels[i] ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE;
  return 0;
}

int gpiod_line_request_set_values_subset(gpiod_line_request* request, std::size_t count, const unsigned* offsets,
                                         const gpiod_line_value* values) {
  FakeGpioChip* fake = FakeGpioChip::plugged();
  if (!fake || !allRequested(request, count, offsets)) return failWith(EINVAL, -1);
  std::vector<int> levels(count);
  // Anything other than ACTIVE is written as 0.
  for (std::size_t i = 0; i < count; ++i) levels[i] = values[i] == GPIOD_LINE_VALUE_ACTIVE;
  if (const int error = fake->setValues(offsets, levels.data(), count)) return failWith(error, -1);
  return 0;
}

}  // extern "C"
