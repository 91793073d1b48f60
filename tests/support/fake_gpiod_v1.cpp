// The libgpiod 1.x calls of the GPIO back-end, wrapped at link time and
// answered by the fake chip as the library documents them (gpiod.h of
// libgpiod 1.6).
#include <gpiod.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/fake_gpiod.h"

// The opaque handles of libgpiod, as this fake gives them out.
struct gpiod_chip {
  std::vector<gpiod_line*> handles;
};
struct gpiod_line {
  gpiod_chip* chip;
  unsigned offset;
};

namespace {

using testsupport::FakeGpioChip;

int failWith(int error) {
  errno = error;
  return error ? -1 : 0;
}

std::vector<unsigned> offsetsOf(const gpiod_line_bulk* bulk) {
  std::vector<unsigned> offsets;
  for (unsigned i = 0; i < bulk->num_lines; ++i) offsets.push_back(bulk->lines[i]->offset);
  return offsets;
}

// gpiod_chip_open_lookup: "a path, a name (gpiochipN), a number or a label".
std::string pathOfDescription(const std::string& description) {
  if (description.find('/') != std::string::npos) return description;
  if (description.find_first_not_of("0123456789") == std::string::npos) return "/dev/gpiochip" + description;
  return "/dev/" + description;
}

// The request flags of 1.x: GPIOD_LINE_REQUEST_FLAG_BIAS_DISABLE, _PULL_DOWN, _PULL_UP; none leaves the bias as is.
FakeGpioChip::Bias biasOfFlags(int flags) {
  if (flags & GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP) return FakeGpioChip::Bias::PullUp;
  if (flags & GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_DOWN) return FakeGpioChip::Bias::PullDown;
  if (flags & GPIOD_LINE_REQUEST_FLAG_BIAS_DISABLE) return FakeGpioChip::Bias::Disabled;
  return FakeGpioChip::Bias::AsIs;
}

int requestBulk(gpiod_line_bulk* bulk, const char* consumer, bool output, const int* values, int flags) {
  FakeGpioChip* fake = FakeGpioChip::plugged();
  if (!fake || !bulk) return failWith(EINVAL);
  std::vector<FakeGpioChip::LineRequest> lines;
  for (unsigned i = 0; i < bulk->num_lines; ++i)
    lines.push_back({bulk->lines[i]->offset, output, output && values && values[i], biasOfFlags(flags)});
  return failWith(fake->request(lines, consumer));
}

}  // namespace

bool testsupport::FakeGpioChip::findsChipsByLabel() { return true; }

extern "C" {

gpiod_chip* __wrap_gpiod_chip_open_lookup(const char* description) {
  FakeGpioChip* fake = FakeGpioChip::plugged();
  const std::string path = pathOfDescription(description);
  const int error = fake ? fake->openChip(path) : (path == FakeGpioChip::kDeniedChipPath ? EACCES : ENOENT);
  if (error) {
    errno = error;
    return nullptr;
  }
  return new gpiod_chip{};
}

// "Create a new gpiochip iterator", which opens every chip in /dev: the
// denied chip fails it.
gpiod_chip_iter* __wrap_gpiod_chip_iter_new() {
  errno = EACCES;
  return nullptr;
}

// "Close a GPIO chip handle and release all allocated resources": the lines
// requested through it too.
void __wrap_gpiod_chip_close(gpiod_chip* chip) {
  if (!chip) return;
  if (FakeGpioChip* fake = FakeGpioChip::plugged()) fake->closeChip(true);
  for (gpiod_line* line : chip->handles) delete line;
  delete chip;
}

unsigned __wrap_gpiod_chip_num_lines(gpiod_chip*) { return FakeGpioChip::kLineCount; }

gpiod_line* __wrap_gpiod_chip_get_line(gpiod_chip* chip, unsigned offset) {
  if (!FakeGpioChip::plugged() || offset >= FakeGpioChip::kLineCount) {
    errno = EINVAL;
    return nullptr;
  }
  chip->handles.push_back(new gpiod_line{chip, offset});
  return chip->handles.back();
}

bool __wrap_gpiod_line_is_used(gpiod_line* line) {
  const FakeGpioChip* fake = FakeGpioChip::plugged();
  return fake && fake->used(line->offset);
}

const char* __wrap_gpiod_line_consumer(gpiod_line* line) {
  if (!__wrap_gpiod_line_is_used(line)) return nullptr;
  return FakeGpioChip::plugged()->consumer(line->offset).c_str();
}

int __wrap_gpiod_line_request_bulk_output(gpiod_line_bulk* bulk, const char* consumer, const int* values) {
  return requestBulk(bulk, consumer, true, values, 0);
}

int __wrap_gpiod_line_request_bulk_input(gpiod_line_bulk* bulk, const char* consumer) {
  return requestBulk(bulk, consumer, false, nullptr, 0);
}

int __wrap_gpiod_line_request_bulk_input_flags(gpiod_line_bulk* bulk, const char* consumer, int flags) {
  return requestBulk(bulk, consumer, false, nullptr, flags);
}

int __wrap_gpiod_line_set_value_bulk(gpiod_line_bulk* bulk, const int* values) {
  FakeGpioChip* fake = FakeGpioChip::plugged();
  if (!fake || !bulk || bulk->num_lines == 0) return failWith(EINVAL);
  const std::vector<unsigned> offsets = offsetsOf(bulk);
  return failWith(fake->setValues(offsets.data(), values, offsets.size()));
}

int __wrap_gpiod_line_get_value_bulk(gpiod_line_bulk* bulk, int* values) {
  FakeGpioChip* fake = FakeGpioChip::plugged();
  if (!fake || !bulk || bulk->num_lines == 0) return failWith(EINVAL);
  const std::vector<unsigned> offsets = offsetsOf(bulk);
  return failWith(fake->getValues(offsets.data(), values, offsets.size()));
}

void __wrap_gpiod_line_release_bulk(gpiod_line_bulk* bulk) {
  FakeGpioChip* fake = FakeGpioChip::plugged();
  if (!fake || !bulk) return;
  const std::vector<unsigned> offsets = offsetsOf(bulk);
  fake->release(offsets.data(), offsets.size());
}

}  // extern "C"
