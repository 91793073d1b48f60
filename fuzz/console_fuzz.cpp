// Any key bytes into the command console against the simulated adapter: the
// editor and the dispatcher must take them all, and "END" must still lead out.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "ports/port_backend.h"
#include "ports/port_settings.h"
#include "screen_common/interactive_run.h"

namespace {

// Plays the input, then the usual way out of the console (and of the viewer
// that READ ALL may have opened) until the console returns.
class FuzzKeys final : public platform::Display, public platform::Keyboard, public platform::Speaker {
 public:
  void start(const std::uint8_t* data, std::size_t size) {
    data_ = data;
    size_ = size;
    position_ = 0;
    wayOut_ = 0;
  }
  bool open() override { return true; }
  void close() override {}
  void sound(int) override {}
  void noSound() override {}
  void delay(int) override {}
  std::uint8_t readKey() override {
    if (position_ < size_) return data_[position_++];
    static constexpr std::uint8_t kWayOut[] = {27, 13, 'E', 'N', 'D', 13};
    if (wayOut_ > 600) __builtin_trap();  // the console no longer lets the user out
    return kWayOut[wayOut_++ % sizeof kWayOut];
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
  std::size_t wayOut_ = 0;
};

struct Rig {
  Rig() {
    directory = std::filesystem::temp_directory_path() / ("prog93-fuzz-console-" + std::to_string(::getpid()));
    ports::PortSettings options;
    options.sim.dir = directory.string();
    options.sim.writeMicros = 0;
    backend = std::make_unique<ports::PortBackend>(options, clock);
    platform::installHost({&keys, &keys, &keys, &clock, &backend->port()});
    adapter = std::make_unique<Microwire>(backend->port(), clock);
  }
  ~Rig() {
    adapter.reset();
    backend.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  static Rig& rig() {
    static Rig instance;
    return instance;
  }
  std::filesystem::path directory;
  platform::SteadyClock clock;
  FuzzKeys keys;
  std::unique_ptr<ports::PortBackend> backend;
  std::unique_ptr<Microwire> adapter;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = Rig::rig();
  if (size == 0) return 0;
  // The first byte picks the target the console works on.
  InteractiveRun run(*rig.adapter, ScreenChip{*ScreenChipType::ofNumber(data[0] % 4 + 1),
                                              static_cast<std::uint8_t>(data[0] / 4 % 2 + 1),
                                              *organisationOfNumber(data[0] / 8 % 2 + 1)});
  rig.keys.start(data + 1, size - 1);
  const ScreenChip before = run.chip;
  runConsole(run);
  if (run.chip.chipType != before.chipType || run.chip.block != before.block || run.chip.mode != before.mode)
    __builtin_trap();  // copies must put the settings back
  return 0;
}
