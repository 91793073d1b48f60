// Running the console in this process: the headless host with a key script
// and the simulated adapter whose chips keep their bytes in a work area, with
// the chip chosen by the test. The screen is platform::screen().
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "ports/port_backend.h"
#include "screen_common/interactive_run.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"

namespace consoletest {

// y of panel line n.
inline int lineTop(int n) { return 115 + 10 * (n - 1); }

// Each line typed and ended with Enter.
inline std::string typed(std::initializer_list<std::string_view> lines) {
  std::string keys;
  for (std::string_view line : lines) keys += std::string(line) + "<Enter>";
  return keys;
}

// Opens the console from the main menu (row 1 is highlighted at start-up).
inline std::string inConsole(std::initializer_list<std::string_view> lines) { return "<Enter>" + typed(lines); }

inline ::testing::AssertionResult replyBeside(const platform::Surface& s, int n, std::string_view reply) {
  return testsupport::textAt(s, 168, lineTop(n), reply, platform::colour::kLightRed);
}
// The typed text in white on the blue panel, and nothing after it up to the reply column.
inline ::testing::AssertionResult lineShows(const platform::Surface& s, int n, std::string_view text) {
  const std::string cells = std::string(text) + std::string(12 - std::min<std::size_t>(text.size(), 12), ' ');
  return testsupport::cellsShow(s, 65, lineTop(n), cells, platform::colour::kWhite, platform::colour::kBlue);
}

// The 800 Hz, 100 ms error beeps in an event log.
inline int errorBeeps(const std::vector<std::string>& log) {
  int beeps = 0;
  for (std::size_t i = 0; i + 2 < log.size(); ++i)
    if (log[i] == "sound 800" && log[i + 1] == "delay 100" && log[i + 2] == "nosound") ++beeps;
  return beeps;
}

struct ConsoleRun {
  bool leftByEnd = false;  // runConsole returned; otherwise the keys ran out inside it
  std::vector<std::string> log;
  ScreenChip chip;                              // the run's chip when the console was left
  std::optional<ScreenChipType> secondaryType;  // the run's secondary chip then
  MemoryImage image;                            // the run's image then
};

class ConsoleSession {
 public:
  // chips as --sim-chips.
  explicit ConsoleSession(std::string chips = "93C46,93C66") : chips_(std::move(chips)) {}

  const testsupport::WorkArea& area() const { return area_; }
  // The last run's console state: its panel lines stay after the console returns.
  const ConsoleState& console() const { return console_; }
  // Socket 1 or 2: the chip's bytes in 8-bit address order (a missing file is an erased chip).
  std::string chip(int socket) const { return area_.readFile(chipFile(socket)); }
  void setChip(int socket, const std::string& bytes) const { area_.writeFile(chipFile(socket), bytes); }

  // Runs the console on a background-filled screen with these settings and
  // no secondary chip, until "END" or the end of the keys.
  ConsoleRun run(std::string_view keys, ScreenChip settings) {
    platform::SteadyClock clock;
    ports::PortSettings options = testsupport::simOptions(chips_, area_.simDir());
    options.sim.writeMicros = kShortWriteMicros;
    ports::PortBackend backend(options, clock);
    ConsoleRun result;
    console_ = ConsoleState{};
    std::optional<InteractiveRun> interactive;
    const testsupport::InProcessRun run =
        testsupport::runInProcess(area_, keys, backend.port(), [&](Microwire& adapter) {
          interactive.emplace(adapter, settings);
          platform::screen().clear();
          platform::fillBackground(0, 0, platform::kScreenWidth - 1, platform::kScreenHeight - 1);
          platform::setColor(platform::colour::kWhite);
          runConsole(*interactive, console_);
          result.leftByEnd = true;
        });
    result.log = run.log;
    result.chip = interactive->chip;
    result.secondaryType = interactive->secondaryType;
    result.image = interactive->image;
    return result;
  }

 private:
  // Whole-chip copies wait for every write cycle on the real clock.
  static constexpr std::uint32_t kShortWriteMicros = 50;

  static std::string chipFile(int socket) { return "sim/socket" + std::to_string(socket) + ".bin"; }

  testsupport::WorkArea area_;
  std::string chips_;
  ConsoleState console_;
};

// size bytes counting up from first.
inline std::string countingBytes(std::size_t size, int first = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((first + static_cast<int>(i)) & 0xFF);
  return bytes;
}

}  // namespace consoletest
