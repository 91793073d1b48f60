// The window host on an X display (make bench runs these under Xvfb): the
// cost of presenting one frame, and the program's start-up to its first
// presented frame, beside the cost of starting and ending the process itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "bench/program_process.h"
#include "bench/sim_rig.h"
#include "host/event_log.h"
#include "host/key_script.h"
#include "host/script_session.h"
#include "host/window/window_host.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "shell/shell.h"
#include "support/in_process_tools.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool hasXDisplay(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  state.SkipWithError("not measured: no X display (make bench runs these under Xvfb; is Xvfb installed?)");
  return false;
}

// On a loaded machine Xvfb now and then refuses a connection for a moment
// (SDL: "x11 not available"). A window that does not open is tried again
// rather than reported, since one failed repetition ends the whole benchmark
// run (Google Benchmark aborts when repetitions differ in their iterations).
bool withRetries(const std::function<bool()>& attempt) {
  constexpr int kAttempts = 3;
  for (int i = 0; i < kAttempts; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (attempt()) return true;
  }
  return false;
}

// What every key wait and every fixed wait does first: the surface's palette
// indices turned into colours, uploaded and presented at the scale given.
void BM_PresentFrame(benchmark::State& state) {
  if (!hasXDisplay(state)) return;
  host::EventLog log;
  host::ScriptSession session(platform::screen(), host::KeyScriptReader(), ".", "", log);
  host::WindowHost window(platform::screen(), session, static_cast<int>(state.range(0)));
  if (!withRetries([&] { return window.open(); })) {
    state.SkipWithError("the window did not open");
    return;
  }
  platform::screen().setFillStyle(platform::FillPattern::Interleave, platform::colour::kLightGrey);
  platform::screen().bar(0, 0, platform::kScreenWidth - 1, platform::kScreenHeight - 1);
  for (auto _ : state) window.delay(0);
  window.close();
  state.SetLabel(std::to_string(platform::kScreenWidth * state.range(0)) + " x " +
                 std::to_string(platform::kScreenHeight * state.range(0)));
}
BENCHMARK(BM_PresentFrame)->ArgName("scale")->DenseRange(1, 3)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Notes when the first key wait has shown the surface.
class FirstFrameWatch final : public platform::Keyboard {
 public:
  explicit FirstFrameWatch(platform::Keyboard& inner) : inner_(inner) {}
  std::uint8_t readKey() override {
    const std::uint8_t key = inner_.readKey();
    if (!shown_) shown_ = Clock::now();
    return key;
  }
  std::optional<Clock::time_point> shown() const { return shown_; }

 private:
  platform::Keyboard& inner_;
  std::optional<Clock::time_point> shown_;
};

// The whole program in this process, as main runs it in a window: the
// working-directory check, the window opened, the main screen painted and
// shown at the first key wait. The keys then choose "Konec programu".
void BM_StartUpToFirstFrame(benchmark::State& state) {
  if (!hasXDisplay(state)) return;
  bench::SimRig rig(ChipType::k93C46, 0);
  std::ofstream(rig.dir() / "setpath.ini", std::ios::binary) << rig.dir().string() << "\r\n";
  testsupport::ScopedCurrentDirectory inWorkingDirectory(rig.dir());
  const platform::Host chipServices = platform::installedHost();

  for (auto _ : state) {
    double seconds = 0;
    const bool shown = withRetries([&] {
      const Clock::time_point start = Clock::now();
      host::EventLog log;
      host::ScriptSession session(platform::screen(), host::KeyScriptReader("<Up><Enter>"), ".", "", log);
      host::WindowHost window(platform::screen(), session, 1);
      FirstFrameWatch watch(window);
      platform::installHost({&window, &watch, &window, chipServices.clock, chipServices.flushedBeforeWaits});
      try {
        runProgram(rig.microwire());
      } catch (const platform::ProgramExit&) {
      }
      platform::closeGraphics();
      platform::installHost(chipServices);
      if (!watch.shown()) return false;
      seconds = std::chrono::duration<double>(*watch.shown() - start).count();
      return true;
    });
    if (!shown) {
      state.SkipWithError("the program showed no frame (the window did not open)");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Starting the built program and ending it at once (--version): the loading
// of the process and its libraries that start-up pays before main.
void BM_ProcessStartAndExit(benchmark::State& state) {
  char* args[] = {const_cast<char*>(PROG93_BINARY), const_cast<char*>("--version"), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state)
    if (bench::runProgramProcess(state, args, &quiet) < 0) break;
  posix_spawn_file_actions_destroy(&quiet);
}
BENCHMARK(BM_ProcessStartAndExit)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
