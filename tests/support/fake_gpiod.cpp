#include "support/fake_gpiod.h"

#include <chrono>

#include <cerrno>

namespace testsupport {

namespace {

FakeGpioChip* pluggedChip = nullptr;

}  // namespace

FakeGpioChip* FakeGpioChip::plugged() { return pluggedChip; }

FakeGpioChip::FakeGpioChip(sim::Adapter& adapter, const ports::Wiring& wiring, std::uint64_t callNanos)
    : adapter_(adapter),
      callNanos_(callNanos),
      wiring_(wiring),
      board_(adapter, wiring),
      clock_(adapter),
      lines_(kLineCount) {
  pluggedChip = this;
}

FakeGpioChip::~FakeGpioChip() {
  if (pluggedChip == this) pluggedChip = nullptr;
}

void FakeGpioChip::takeLine(unsigned offset, std::string consumer) { lines_[offset].consumer = std::move(consumer); }

int FakeGpioChip::requestedLines() const {
  int count = 0;
  for (const LineState& line : lines_) count += line.ours;
  return count;
}

// The character device of the chip is /dev/gpiochipN; its permissions
// decide who may open it.
int FakeGpioChip::openChip(std::string_view path) {
  if (path == kDeniedChipPath) return EACCES;
  if (path != kChipPath) return ENOENT;
  ++openChips_;
  return 0;
}

void FakeGpioChip::closeChip(bool releasingLines) {
  --openChips_;
  if (releasingLines)
    for (LineState& line : lines_)
      if (line.ours) line = LineState{};
}

bool FakeGpioChip::valueCallFails() {
  ++valueCalls_;
  if (callsLeft_ == 0) return true;
  if (callsLeft_ > 0) --callsLeft_;
  return false;
}

bool FakeGpioChip::allOurs(const unsigned* offsets, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i)
    if (offsets[i] >= lines_.size() || !lines_[offsets[i]].ours) return false;
  return true;
}

// The output lines take their levels; the time between two changes is kept.
void FakeGpioChip::drive() {
  std::uint64_t levels = 0;
  for (unsigned offset = 0; offset < lines_.size(); ++offset)
    if (lines_[offset].output && lines_[offset].value) levels |= std::uint64_t{1} << offset;
  board_.drive(levels);
  for (std::size_t socket = 0; socket < ports::kSocketCount; ++socket)
    if (wiring_.wired(socket, ports::Line::Clk)) {
      const int clk = wiring_.pin(socket, ports::Line::Clk);
      clockRises_ += (levels >> clk & 1) && !(drivenLevels_ >> clk & 1);
    }
  drivenLevels_ = levels;
  if (changed_) shortestChangeGap_ = std::min(shortestChangeGap_, adapter_.nowNanos() - lastChange_);
  changed_ = true;
  lastChange_ = adapter_.nowNanos();
}

// The GPIO character device (the kernel's uAPI, GPIO_V2_GET_LINE_IOCTL and
// the v1 GPIO_GET_LINEHANDLE_IOCTL): a line is requested by one user at a
// time, a line already requested fails with EBUSY, and outputs take their
// initial values as the request is made.
int FakeGpioChip::request(const std::vector<LineRequest>& lines, const char* consumer) {
  if (lines.empty()) return EINVAL;
  for (const LineRequest& line : lines) {
    if (line.offset >= lines_.size()) return EINVAL;
    if (used(line.offset)) return EBUSY;
  }
  bool outputs = false;
  for (const LineRequest& line : lines) {
    LineState& state = lines_[line.offset];
    state.consumer = consumer && *consumer ? consumer : "?";
    state.ours = true;
    state.output = line.output;
    state.value = line.output && line.value;
    state.bias = line.bias;
    outputs |= line.output;
  }
  if (outputs) drive();
  return 0;
}

// GPIO_V2_LINE_SET_VALUES_IOCTL: values are set on requested outputs only.
// The kernel changes the lines at some moment within the call; the fake
// takes its end, the latest, so that no read after it is early by luck.
int FakeGpioChip::setValues(const unsigned* offsets, const int* values, std::size_t count) {
  if (valueCallFails()) return ENODEV;
  if (!allOurs(offsets, count)) return EPERM;
  for (std::size_t i = 0; i < count; ++i)
    if (!lines_[offsets[i]].output) return EPERM;
  letRealTimePass();
  spendCallTime();
  bool changes = false;
  for (std::size_t i = 0; i < count; ++i) {
    LineState& line = lines_[offsets[i]];
    changes |= line.value != (values[i] != 0);
    line.value = values[i] != 0;
  }
  if (changes) drive();
  return 0;
}

// The level of an input line. A line that nothing drives - a DO pin of an
// empty socket, or of a chip that leaves DO undriven - is pulled by the bias
// it was requested with (the uAPI's GPIO_V2_LINE_FLAG_BIAS_PULL_UP and
// _PULL_DOWN), or by a resistor on the board; without either it floats and
// reads whatever it happens to pick up.
int FakeGpioChip::levelOfInput(unsigned offset, const LineState& line, std::uint64_t boardLevels) {
  for (std::size_t socket = 0; socket < ports::kSocketCount; ++socket) {
    if (!wiring_.wired(socket, ports::Line::Do) ||
        static_cast<unsigned>(wiring_.pin(socket, ports::Line::Do)) != offset)
      continue;
    if (!(boardLevels >> offset & 1)) return 0;  // the adapter reads 0 only where a chip drives low
    if (adapter_.dataOutOf(socket)) return 1;
    break;
  }
  if (line.bias == Bias::PullUp || externalPullUp_) return 1;
  if (line.bias == Bias::PullDown) return 0;
  return static_cast<int>(noise_() & 1);
}

// GPIO_V2_LINE_GET_VALUES_IOCTL: the values of requested lines, inputs and
// outputs alike; an output reads what it drives. The lines are read at the
// call's start, the earliest moment.
int FakeGpioChip::getValues(const unsigned* offsets, int* values, std::size_t count) {
  if (valueCallFails()) return ENODEV;
  if (!allOurs(offsets, count)) return EPERM;
  letRealTimePass();
  bool inputs = false;
  for (std::size_t i = 0; i < count; ++i) inputs |= !lines_[offsets[i]].output;
  const std::uint64_t boardLevels = inputs ? board_.readDo() : 0;
  if (changed_) shortestReadDelay_ = std::min(shortestReadDelay_, adapter_.nowNanos() - lastChange_);
  for (std::size_t i = 0; i < count; ++i) {
    const LineState& line = lines_[offsets[i]];
    values[i] = line.output ? line.value : levelOfInput(offsets[i], line, boardLevels);
  }
  spendCallTime();
  return 0;
}

namespace {

std::uint64_t steadyNanos() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

// The real time since the last call ended passes first, then the call's own.
void FakeGpioChip::letRealTimePass() {
  if (!followsRealTime_) return;
  const std::uint64_t now = steadyNanos();
  if (lastCallRealNanos_ != 0 && now > lastCallRealNanos_) adapter_.elapse(now - lastCallRealNanos_);
}

void FakeGpioChip::spendCallTime() {
  adapter_.elapse(callNanos_);
  if (followsRealTime_) lastCallRealNanos_ = steadyNanos();
}

void FakeGpioChip::release(const unsigned* offsets, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (offsets[i] < lines_.size() && lines_[offsets[i]].ours) lines_[offsets[i]] = LineState{};
}

}  // namespace testsupport
