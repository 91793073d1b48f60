// A GPIO controller of the Linux GPIO character device that exists only
// inside the test executable: the libgpiod calls of the back-end are
// answered here (fake_gpiod_v1.cpp wraps the 1.x library's calls,
// fake_gpiod_v2.cpp stands in for the whole 2.x library) as the character
// device answers them, and the lines drive the simulated adapter's chips
// through a board with the given wiring. With no fake alive no chip is there.
//
// The fake keeps the board's time on the adapter's timeline: each call that
// sets or reads line values takes kCallNanos (or the time given), and a wait of the program
// paced by clock() passes there too, so the chip model judges the timing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ports/bitbang/wiring.h"
#include "ports/gpio/gpio_port.h"
#include "ports/port_backend.h"
#include "ports/sim/adapter.h"
#include "support/sim_board.h"
#include "support/timeline_clock.h"

namespace testsupport {

// The wiring of a --pins text on a GPIO controller, which has none of its
// own: without the text every line is left out, as the host options give it.
inline ports::Wiring gpioWiring(std::string_view pins) {
  const ports::PortDriver& gpio = *ports::backendNamed("gpio")->driver;
  return pins.empty() ? gpio.defaultWiring : ports::applyPins(gpio.defaultWiring, pins, gpio.pinSet);
}

// Both sockets on a Raspberry Pi's header: socket 1 on the SPI0 pins.
inline constexpr const char* kRaspberryPiPins =
    "cs1=8,clk1=11,di1=10,do1=9,org1=25,cs2=GPIO7,clk2=21,di2=20,do2=19,org2=26";
inline ports::Wiring raspberryPiWiring() { return gpioWiring(kRaspberryPiPins); }

class FakeGpioChip {
 public:
  static constexpr const char* kChip = "gpiochip7";
  static constexpr const char* kChipPath = "/dev/gpiochip7";
  // Opening this one fails as for a user outside the gpio group.
  static constexpr const char* kDeniedChip = "gpiochip8";
  static constexpr const char* kDeniedChipPath = "/dev/gpiochip8";
  // A label, as a Raspberry Pi's controller has it. /dev always holds the
  // denied chip too, and 1.x finds a label by opening every chip, so no
  // label is found while it is there; 2.x looks up no labels at all.
  static constexpr const char* kLabel = "pinctrl-bcm2835";
  static bool findsChipsByLabel();
  static constexpr unsigned kLineCount = 28;  // as a Raspberry Pi's header GPIO0..GPIO27
  // One line-set or line-get call on a fast board. No document gives the
  // figure; a system call that writes or reads a register of a fast
  // board's controller takes at most a few hundred nanoseconds, and the
  // fastest plausible is assumed so that a back-end cannot rely on a call
  // being slow.
  static constexpr std::uint64_t kCallNanos = 200;

  // The bias a line is requested with (libgpiod 1.x request flags
  // GPIOD_LINE_REQUEST_FLAG_BIAS_*, 2.x enum gpiod_line_bias; the uAPI's
  // GPIO_V2_LINE_FLAG_BIAS_*). AsIs leaves the line as the board has it,
  // which here is without any bias.
  enum class Bias { AsIs, Disabled, PullUp, PullDown };
  struct LineRequest {
    unsigned offset;
    bool output;
    bool value;  // the level an output starts at
    Bias bias;
  };

  // Each value call takes callNanos (a faster board for less).
  FakeGpioChip(sim::Adapter& adapter, const ports::Wiring& wiring, std::uint64_t callNanos = kCallNanos);
  ~FakeGpioChip();
  FakeGpioChip(const FakeGpioChip&) = delete;
  FakeGpioChip& operator=(const FakeGpioChip&) = delete;

  // The clock of the board's time, for the back-end to pace its calls by:
  // a wait passes on the adapter's timeline.
  platform::Clock& clock() { return clock_; }
  // For a back-end that paces itself by the machine's steady clock (one the
  // host options open): a call then also lets the real time since the last
  // call pass on the timeline, so that its waits show there.
  void followRealTime() { followsRealTime_ = true; }

  // The line is requested by another program of this name.
  void takeLine(unsigned offset, std::string consumer);
  // After count more value calls, every call fails as for a removed chip.
  void removeAfter(int count) { callsLeft_ = count; }
  // A resistor on the board pulls every DO line up, as the adapter has.
  void fitExternalPullUp() { externalPullUp_ = true; }

  // Calls that set or read line values (each one system call).
  int valueCalls() const { return valueCalls_; }
  // Lines this program holds now, and chips it has open.
  int requestedLines() const;
  int openChips() const { return openChips_; }
  // The consumer of a line ("" when free), whether it is an output and its bias.
  const std::string& consumer(unsigned offset) const { return lines_[offset].consumer; }
  bool isOutput(unsigned offset) const { return lines_[offset].output; }
  Bias bias(unsigned offset) const { return lines_[offset].bias; }
  // On the timeline: the shortest time between two changes of the output
  // lines, and from a change to the read of a line after it.
  std::uint64_t shortestChangeGapNanos() const { return shortestChangeGap_; }
  std::uint64_t shortestReadDelayNanos() const { return shortestReadDelay_; }
  // Rising edges of the CLK lines, of both sockets.
  long clockRises() const { return clockRises_; }

  // The character device's side, for the library calls of either version:
  // each returns 0 or the errno of the failure.
  int openChip(std::string_view path);
  // Closing the chip (1.x) gives back every line requested through it.
  void closeChip(bool releasingLines);
  bool used(unsigned offset) const { return offset < lines_.size() && !lines_[offset].consumer.empty(); }
  int request(const std::vector<LineRequest>& lines, const char* consumer);
  int setValues(const unsigned* offsets, const int* values, std::size_t count);
  int getValues(const unsigned* offsets, int* values, std::size_t count);
  void release(const unsigned* offsets, std::size_t count);

  // The fake alive now, or nullptr.
  static FakeGpioChip* plugged();

 private:
  struct LineState {
    std::string consumer;
    bool output = false;
    bool value = false;
    Bias bias = Bias::AsIs;
    bool ours = false;  // requested by the program under test
  };

  bool valueCallFails();
  bool allOurs(const unsigned* offsets, std::size_t count) const;
  void drive();
  void letRealTimePass();
  void spendCallTime();
  int levelOfInput(unsigned offset, const LineState& line, std::uint64_t boardLevels);

  sim::Adapter& adapter_;
  const std::uint64_t callNanos_;
  ports::Wiring wiring_;
  SimBoard board_;
  DeviceTimelineClock clock_;
  bool followsRealTime_ = false;
  std::uint64_t lastCallRealNanos_ = 0;  // on the steady clock
  std::vector<LineState> lines_;
  std::minstd_rand noise_{20240611};  // the level a floating line happens to read
  bool externalPullUp_ = false;
  int callsLeft_ = -1;
  int valueCalls_ = 0;
  int openChips_ = 0;
  std::uint64_t lastChange_ = 0;
  bool changed_ = false;
  std::uint64_t drivenLevels_ = 0;
  long clockRises_ = 0;
  std::uint64_t shortestChangeGap_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t shortestReadDelay_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace testsupport
