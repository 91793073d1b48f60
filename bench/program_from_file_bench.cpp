// "Programovani pameti" from a data file for every chip the screens take,
// with the chip's write cycle at a realistic 3 ms, on the simulated
// adapter's timeline (1 us per port access, the write cycles and ready polls
// on it too): the modelled time against the floor of words times the write
// cycle, which no program can beat. The real time is what the host spends
// simulating it. The two settle waits of EWEN and EWDS are fixed by the
// instructions and are counted, not slept.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "bench/sim_rig.h"
#include "datafile/memory_image.h"
#include "image/read_file.h"
#include "programmer/chip_geometry.h"
#include "support/in_process_tools.h"

namespace {

constexpr std::uint32_t kWriteCycleMicros = 3000;
constexpr const char* kFileName = "bench.tvk";

// setpath.ini naming the rig's directory, and a data file of distinct words
// for the chip type and mode. False when the file was not written.
bool prepareWorkingDirectory(const bench::SimRig& rig, const ScreenChip& chip) {
  std::ofstream(rig.dir() / "setpath.ini", std::ios::binary) << rig.dir().string() << "\r\n";
  const ChipGeometry& geometry = chipGeometry(chip);
  const unsigned mask = (1u << geometry.dataBits) - 1;
  return writeDataFile((rig.dir() / kFileName).string(), chip.chipType, chip.mode, [mask](std::uint16_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", (address * 0x9E37u + 0x5Au) & mask);
    return std::string(text);
  });
}

void BM_ProgramFromFile(benchmark::State& state) {
  const ChipInSocket named = bench::useGeometryOf(state);
  const std::optional<ScreenChipType> screenType = ScreenChipType::of(named.chipType);
  if (!screenType) {
    state.SkipWithError("the screens take no such chip");
    return;
  }
  const ScreenChip chip{*screenType, named.block, named.mode};
  bench::SimRig rig(chip.chipType, kWriteCycleMicros);
  if (!prepareWorkingDirectory(rig, chip)) {
    state.SkipWithError("the data file could not be written");
    return;
  }
  testsupport::ScopedCurrentDirectory inWorkingDirectory(rig.dir());

  double modelledNanos = 0;
  MemoryImage image;
  for (auto _ : state) {
    rig.waits().reset();
    const std::uint64_t start = rig.adapter().nowNanos();
    programFromFile(rig.microwire(), image, chip, kFileName);
    modelledNanos += static_cast<double>(rig.adapter().nowNanos() - start);
  }

  const double words = bench::wordsOf(chip);
  const double modelledMillis = modelledNanos / 1e6 / static_cast<double>(state.iterations());
  const double floorMillis = words * kWriteCycleMicros * 1e-3;
  state.counters["modelled ms"] = modelledMillis;
  state.counters["floor ms"] = floorMillis;
  state.counters["modelled/floor"] = modelledMillis / floorMillis;
  state.counters["settle ms unslept"] = static_cast<double>(rig.waits().milliseconds());
}

// The time column is the host's: what simulating one programming costs.
BENCHMARK(BM_ProgramFromFile)->Apply(bench::everyScreenGeometry)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
