// The program's services for a benchmark of chip work: the simulated adapter
// with one chip in socket 1, its contents in a scratch directory that also
// serves as the working directory, the program's fixed waits added up
// rather than slept, and one clock for the chip and the program: the
// adapter's timeline.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/chip_loops.h"
#include "batch/write_plan.h"
#include "platform/host.h"
#include "platform/speaker.h"
#include "ports/sim/adapter.h"
#include "programmer/chip_geometry.h"
#include "programmer/chip_in_socket.h"
#include "programmer/chip_type.h"
#include "support/timeline_clock.h"

namespace bench {

// The fixed waits of the program (the settle time after selecting a chip),
// counted instead of slept, so a figure shows the work and the chip's own
// write cycles.
class UnsleptWaits final : public platform::Speaker {
 public:
  void sound(int) override {}
  void noSound() override {}
  void delay(int milliseconds) override { milliseconds_ += milliseconds; }
  long long milliseconds() const { return milliseconds_; }
  void reset() { milliseconds_ = 0; }

 private:
  long long milliseconds_ = 0;
};

class SimRig {
 public:
  // accessNanos 0 for a device model in front of the adapter that puts its
  // own time per operation on the timeline.
  SimRig(ChipType chipType, std::uint32_t writeMicros, std::uint32_t accessNanos = sim::AdapterConfig{}.accessNanos,
         sim::Supply supply = sim::AdapterConfig{}.supply)
      : dir_(scratchDir()),
        adapter_(config(chipType, writeMicros, accessNanos, supply), clock_),
        microwire_(adapter_, clock_) {
    clock_.follow(adapter_);
    useProgramPort(adapter_);
  }
  ~SimRig() {
    platform::installHost({});
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SimRig(const SimRig&) = delete;
  SimRig& operator=(const SimRig&) = delete;

  sim::Adapter& adapter() { return adapter_; }
  // The adapter the programmer drives: the port of useProgramPort.
  Microwire& microwire() { return microwire_; }
  UnsleptWaits& waits() { return waits_; }
  const std::filesystem::path& dir() const { return dir_; }

  // The program's port calls go to port from now on (a recorder around the
  // adapter, say).
  void useProgramPort(platform::ParallelPort& port) {
    platform::installHost({nullptr, nullptr, &waits_, &clock_, &port});
    microwire_ = Microwire(port, clock_);
  }

 private:
  static std::filesystem::path scratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prog93-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }
  sim::AdapterConfig config(ChipType chipType, std::uint32_t writeMicros, std::uint32_t accessNanos,
                            sim::Supply supply) const {
    sim::AdapterConfig config;
    config.supply = supply;
    config.sockets[0].model = sim::chipModelOfName(chipName(chipType));
    config.writeMicros = writeMicros;
    config.accessNanos = accessNanos;
    config.dir = dir_.string();
    return config;
  }

  std::filesystem::path dir_;
  UnsleptWaits waits_;
  testsupport::TimelineClock clock_;
  sim::Adapter adapter_;
  Microwire microwire_;
};

// A chip type in both organisations, as the arguments chip and mode.
inline void bothOrganisationsOf(benchmark::internal::Benchmark* benchmark, int chipType) {
  benchmark->ArgNames({"chip", "mode"});
  for (int mode = 1; mode <= kModeCount; ++mode) benchmark->Args({chipType, mode});
}

// One run for every chip type and organisation.
inline void everyGeometry(benchmark::internal::Benchmark* benchmark) {
  for (int chipType = 1; chipType <= kChipTypeCount; ++chipType) bothOrganisationsOf(benchmark, chipType);
}

// One run for every chip type that the screens and the .tvk data file take,
// in both organisations.
inline void everyScreenGeometry(benchmark::internal::Benchmark* benchmark) {
  for (const ScreenChipType chipType : kScreenChipTypes) bothOrganisationsOf(benchmark, chipTypeNumber(chipType));
}

// A 93C66 in both organisations.
inline void the93C66InBothOrganisations(benchmark::internal::Benchmark* benchmark) {
  bothOrganisationsOf(benchmark, 4);
}
// The largest chip, a 93C86, in both organisations.
inline void the93C86InBothOrganisations(benchmark::internal::Benchmark* benchmark) {
  bothOrganisationsOf(benchmark, 7);
}

// The chip of the run's chip type and organisation, socket 1, with the run
// labelled by them.
inline ChipInSocket useGeometryOf(benchmark::State& state) {
  const ChipInSocket chip{*chipTypeOfNumber(static_cast<int>(state.range(0))), 1,
                          *organisationOfNumber(static_cast<int>(state.range(1)))};
  state.SetLabel(std::string(chipName(chip.chipType)) + (chip.mode == Organisation::Words8 ? " 8-bit" : " 16-bit"));
  return chip;
}

inline double wordsOf(const ChipInSocket& chip) { return chipGeometry(chip).lastAddress + 1.0; }

// A word for every address of the chip, neighbours unlike.
inline std::vector<std::uint16_t> someWords(const ChipInSocket& chip) {
  std::vector<std::uint16_t> words;
  for (std::uint32_t address = 0; address <= chipGeometry(chip).lastAddress; ++address)
    words.push_back(static_cast<std::uint16_t>(address * 0x9E37u));
  return words;
}

// The progress report of a whole-chip loop: a benchmark shows none.
inline void noProgress(std::size_t) {}

// The loop of prog93 read, or that of prog93 write programming every word
// (without its read-back), on the chip.
inline void wholeChip(Microwire& bus, const ChipInSocket& chip, bool programming,
                      const std::vector<std::uint16_t>& words) {
  if (programming)
    benchmark::DoNotOptimize(batch::programPlan(bus, chip, batch::planEveryWord(words), words, noProgress));
  else
    benchmark::DoNotOptimize(batch::readChip(bus, chip, noProgress));
}

// The shortest CLK period of the 93xx46/56/66 datasheets (high plus low
// time, 2 MHz): at 5 V, the fastest any chip can be clocked.
constexpr double kFastestClockPeriodNanos = 500;

// The clock cycles of reading the chip whole: start bit, opcode, address and
// data bits of every word.
inline double readClockCycles(const ChipInSocket& chip) {
  constexpr int kStartAndOpcodeBits = 3;
  const ChipGeometry& geometry = chipGeometry(chip);
  return wordsOf(chip) * (kStartAndOpcodeBits + geometry.addressBits + geometry.dataBits);
}

// One whole-chip run of the chip on the rig per iteration, at the
// rig's write cycle: the operations that count (port accesses, ioctls) as
// operationsSoFar() gives them, and the modelled time against the chip's
// own limit: for reading, its clock cycles at the chip's fastest clock
// (at 5 V, the simulated adapter's default supply); for programming, one
// write cycle per word.
template <typename Count>
void timedWholeChip(benchmark::State& state, const ChipInSocket& chip, SimRig& rig, bool programming,
                    std::uint32_t writeCycleMicros, const char* operations, Count&& operationsSoFar) {
  const std::vector<std::uint16_t> words = someWords(chip);
  double count = 0, nanos = 0;
  for (auto _ : state) {
    const double countBefore = static_cast<double>(operationsSoFar());
    const std::uint64_t start = rig.adapter().nowNanos();
    wholeChip(rig.microwire(), chip, programming, words);
    count = static_cast<double>(operationsSoFar()) - countBefore;
    nanos = static_cast<double>(rig.adapter().nowNanos() - start);
  }
  const double limitNanos =
      programming ? wordsOf(chip) * writeCycleMicros * 1e3 : readClockCycles(chip) * kFastestClockPeriodNanos;
  state.counters[operations] = count;
  state.counters[std::string(operations) + "/word"] = count / wordsOf(chip);
  state.counters["modelled ms"] = nanos / 1e6;
  state.counters["chip limit ms"] = limitNanos / 1e6;
  state.counters["x chip limit"] = nanos / limitNanos;
  state.counters["violations"] = static_cast<double>(rig.adapter().timingViolations().size());
}

template <typename Work>
double secondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
