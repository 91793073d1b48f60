#include "support/fake_gpiod.h"

#include <gpiod.h>

#include <cerrno>
#include <cstring>

// The opaque handles of libgpiod, as this fake gives them out.
struct gpiod_chip {
  std::vector<gpiod_line*> handles;
};
struct gpiod_line {
  gpiod_chip* chip;
  unsigned offset;
};

namespace testsupport {

namespace {

FakeGpioChip* plugged = nullptr;

int failWith(int error) {
  errno = error;
  return -1;
}

}  // namespace

FakeGpioChip::FakeGpioChip(platform::ParallelPort& adapter, const ports::Wiring& wiring)
    : board_(adapter, wiring), lines_(kLineCount) {
  plugged = this;
}

FakeGpioChip::~FakeGpioChip() {
  if (plugged == this) plugged = nullptr;
}

void FakeGpioChip::takeLine(unsigned offset, std::string consumer) { lines_[offset].consumer = std::move(consumer); }

int FakeGpioChip::requestedLines() const {
  int count = 0;
  for (const LineState& line : lines_) count += line.ours;
  return count;
}

// The calls as the GPIO character device answers them: a line is requested
// by one user at a time; values are set on outputs and read from any
// requested line, an output reading what it drives.
struct FakeGpioChip::Api {
  static FakeGpioChip* chipOf(gpiod_line_bulk* bulk) {
    if (!plugged || !bulk || bulk->num_lines == 0) return nullptr;
    return plugged;
  }

  static bool valueCallFails(FakeGpioChip& fake) {
    ++fake.valueCalls_;
    if (fake.callsLeft_ == 0) return true;
    if (fake.callsLeft_ > 0) --fake.callsLeft_;
    return false;
  }

  static void drive(FakeGpioChip& fake) {
    std::uint64_t levels = 0;
    for (unsigned offset = 0; offset < fake.lines_.size(); ++offset)
      if (fake.lines_[offset].output && fake.lines_[offset].value) levels |= std::uint64_t{1} << offset;
    fake.board_.drive(levels);
  }

  static int request(gpiod_line_bulk* bulk, const char* consumer, bool output, const int* values) {
    FakeGpioChip* fake = chipOf(bulk);
    if (!fake) return failWith(EINVAL);
    for (unsigned i = 0; i < bulk->num_lines; ++i)
      if (!fake->lines_[bulk->lines[i]->offset].consumer.empty()) return failWith(EBUSY);
    for (unsigned i = 0; i < bulk->num_lines; ++i) {
      LineState& line = fake->lines_[bulk->lines[i]->offset];
      line.consumer = consumer ? consumer : "?";
      line.ours = true;
      line.output = output;
      line.value = output && values && values[i];
    }
    if (output) drive(*fake);
    return 0;
  }

  static bool allOurs(FakeGpioChip& fake, gpiod_line_bulk* bulk) {
    for (unsigned i = 0; i < bulk->num_lines; ++i)
      if (!fake.lines_[bulk->lines[i]->offset].ours) return false;
    return true;
  }

  static int setValues(gpiod_line_bulk* bulk, const int* values) {
    FakeGpioChip* fake = chipOf(bulk);
    if (!fake) return failWith(EINVAL);
    if (valueCallFails(*fake)) return failWith(ENODEV);
    if (!allOurs(*fake, bulk)) return failWith(EPERM);
    for (unsigned i = 0; i < bulk->num_lines; ++i) {
      LineState& line = fake->lines_[bulk->lines[i]->offset];
      if (!line.output) return failWith(EPERM);
      line.value = values && values[i];
    }
    drive(*fake);
    return 0;
  }

  static int getValues(gpiod_line_bulk* bulk, int* values) {
    FakeGpioChip* fake = chipOf(bulk);
    if (!fake) return failWith(EINVAL);
    if (valueCallFails(*fake)) return failWith(ENODEV);
    if (!allOurs(*fake, bulk)) return failWith(EPERM);
    bool needsBoard = false;
    for (unsigned i = 0; i < bulk->num_lines; ++i) needsBoard |= !fake->lines_[bulk->lines[i]->offset].output;
    const std::uint64_t levels = needsBoard ? fake->board_.readDo() : 0;
    const std::uint64_t doPins = fake->board_.doPins();
    for (unsigned i = 0; i < bulk->num_lines; ++i) {
      const unsigned offset = bulk->lines[i]->offset;
      const LineState& line = fake->lines_[offset];
      // An input with nothing on it floats; the board pulls DO up.
      values[i] = line.output ? line.value : (doPins >> offset & 1) ? static_cast<int>(levels >> offset & 1) : 0;
    }
    return 0;
  }

  static void release(gpiod_line_bulk* bulk) {
    FakeGpioChip* fake = chipOf(bulk);
    if (!fake) return;
    for (unsigned i = 0; i < bulk->num_lines; ++i) {
      LineState& line = fake->lines_[bulk->lines[i]->offset];
      if (!line.ours) continue;
      line = LineState{};
    }
  }

  static gpiod_chip* open(const char* description) {
    if (std::strcmp(description, FakeGpioChip::kDeniedChip) == 0) {
      errno = EACCES;
      return nullptr;
    }
    if (!plugged || std::strcmp(description, FakeGpioChip::kChip) != 0) {
      errno = ENOENT;
      return nullptr;
    }
    ++plugged->openChips_;
    return new gpiod_chip{};
  }

  // Closing the chip releases every line still requested through it.
  static void close(gpiod_chip* chip) {
    if (!chip) return;
    if (plugged) {
      --plugged->openChips_;
      for (LineState& line : plugged->lines_)
        if (line.ours) line = LineState{};
    }
    for (gpiod_line* line : chip->handles) delete line;
    delete chip;
  }

  static gpiod_line* line(gpiod_chip* chip, unsigned offset) {
    if (!plugged || offset >= plugged->lines_.size()) {
      errno = EINVAL;
      return nullptr;
    }
    chip->handles.push_back(new gpiod_line{chip, offset});
    return chip->handles.back();
  }

  static bool used(gpiod_line* line) { return plugged && !plugged->lines_[line->offset].consumer.empty(); }
  static const char* consumer(gpiod_line* line) {
    if (!used(line)) return nullptr;
    return plugged->lines_[line->offset].consumer.c_str();
  }
};

}  // namespace testsupport

using Api = testsupport::FakeGpioChip::Api;

extern "C" {

gpiod_chip* __wrap_gpiod_chip_open_lookup(const char* description) { return Api::open(description); }
void __wrap_gpiod_chip_close(gpiod_chip* chip) { Api::close(chip); }
unsigned __wrap_gpiod_chip_num_lines(gpiod_chip*) { return testsupport::FakeGpioChip::kLineCount; }
gpiod_line* __wrap_gpiod_chip_get_line(gpiod_chip* chip, unsigned offset) { return Api::line(chip, offset); }
bool __wrap_gpiod_line_is_used(gpiod_line* line) { return Api::used(line); }
const char* __wrap_gpiod_line_consumer(gpiod_line* line) { return Api::consumer(line); }
int __wrap_gpiod_line_request_bulk_output(gpiod_line_bulk* bulk, const char* consumer, const int* values) {
  return Api::request(bulk, consumer, true, values);
}
int __wrap_gpiod_line_request_bulk_input(gpiod_line_bulk* bulk, const char* consumer) {
  return Api::request(bulk, consumer, false, nullptr);
}
int __wrap_gpiod_line_set_value_bulk(gpiod_line_bulk* bulk, const int* values) { return Api::setValues(bulk, values); }
int __wrap_gpiod_line_get_value_bulk(gpiod_line_bulk* bulk, int* values) { return Api::getValues(bulk, values); }
void __wrap_gpiod_line_release_bulk(gpiod_line_bulk* bulk) { Api::release(bulk); }

}  // extern "C"
