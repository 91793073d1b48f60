// Whole-chip read and whole-chip programming of every geometry through the
// simulated adapter. Each run is followed by a bare replay of the same port
// accesses on the same adapter, so the ratio of the two times is what the
// program's own code adds on top of the port. The write cycle of the chip is
// zero here: these figures are bound by the port, not by the chip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/sim_rig.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"
#include "settings/device_settings.h"
#include "support/port_recorder.h"

namespace {

void readWholeChip() {
  for (std::uint32_t address = 0; address <= currentGeometry().lastAddress; ++address)
    benchmark::DoNotOptimize(issueRead(static_cast<std::uint16_t>(address), 0, false));
}

// As programming from a file does it: write-enable, one WRITE per word without
// the settle wait, write-disable.
void programWholeChip() {
  issueEwen();
  for (std::uint32_t address = 0; address <= currentGeometry().lastAddress; ++address)
    issueWrite(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(address * 0x9E37u), 0);
  issueEwds();
}

double secondsOf(void (*operation)()) {
  const auto start = std::chrono::steady_clock::now();
  operation();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measureAgainstReplay(benchmark::State& state, void (*operation)()) {
  deviceSettings = {static_cast<std::uint8_t>(state.range(0)), 1, static_cast<std::uint8_t>(state.range(1))};
  bench::SimRig rig(deviceSettings.chipType, 0);
  testsupport::PortRecorder recorder(rig.adapter());
  rig.useProgramPort(recorder);
  operation();
  const std::vector<testsupport::PortAccess> accesses = recorder.accesses();
  rig.useProgramPort(rig.adapter());

  // Program and replay alternate, so a neighbour's load on the machine falls
  // on both alike; the median of the pairs' ratios ignores the pairs it hit.
  double programSeconds = 0;
  double replaySeconds = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    const double seconds = secondsOf(operation);
    state.SetIterationTime(seconds);
    const auto start = std::chrono::steady_clock::now();
    testsupport::replay(accesses, rig.adapter());
    const double replay = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    programSeconds += seconds;
    replaySeconds += replay;
    ratios.push_back(seconds / replay);
  }

  const double words = currentGeometry().lastAddress + 1.0;
  const double runs = static_cast<double>(state.iterations());
  state.counters["ns/word"] = programSeconds * 1e9 / (runs * words);
  state.counters["accesses/word"] = static_cast<double>(accesses.size()) / words;
  state.counters["replay ns/word"] = replaySeconds * 1e9 / (runs * words);
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["program/replay"] = ratios[ratios.size() / 2];
  state.SetLabel(std::string(chipName(deviceSettings.chipType)) + (deviceSettings.mode == 1 ? " 8-bit" : " 16-bit"));
}

void BM_WholeChipRead(benchmark::State& state) { measureAgainstReplay(state, readWholeChip); }
void BM_WholeChipProgram(benchmark::State& state) { measureAgainstReplay(state, programWholeChip); }

void allGeometries(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"chip", "mode"})->UseManualTime()->Unit(benchmark::kMicrosecond);
  for (int chipType = 1; chipType <= kChipTypeCount; ++chipType)
    for (int mode = 1; mode <= kModeCount; ++mode) benchmark->Args({chipType, mode});
}

BENCHMARK(BM_WholeChipRead)->Apply(allGeometries);
BENCHMARK(BM_WholeChipProgram)->Apply(allGeometries);

}  // namespace
