// Whole-chip reads of every geometry through the simulated adapter, beside
// the same port accesses replayed on the bare adapter: the difference is what
// the program's own code adds on top of the port.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/host.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"
#include "settings/device_settings.h"
#include "sim/adapter.h"
#include "support/port_recorder.h"

namespace {

// A simulated adapter with the chip in socket 1, its state in a scratch directory.
class BenchAdapter {
 public:
  explicit BenchAdapter(std::uint8_t chipType) : dir_(scratchDir()), adapter_(config(chipType), clock_) {}
  ~BenchAdapter() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  sim::Adapter& adapter() { return adapter_; }
  platform::Clock& clock() { return clock_; }

 private:
  static std::string scratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prog93-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }
  sim::AdapterConfig config(std::uint8_t chipType) const {
    sim::AdapterConfig config;
    config.sockets[0].chipType = chipType;
    config.dir = dir_;
    return config;
  }

  std::string dir_;
  platform::SteadyClock clock_;
  sim::Adapter adapter_;
};

void readWholeChip() {
  for (std::uint32_t address = 0; address <= currentGeometry().lastAddress; ++address)
    benchmark::DoNotOptimize(issueRead(static_cast<std::uint16_t>(address), 0, false));
}

void reportPerWord(benchmark::State& state, std::size_t words, std::size_t accesses) {
  state.counters["time/word"] = benchmark::Counter(static_cast<double>(words),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  state.counters["accesses/word"] = static_cast<double>(accesses) / static_cast<double>(words);
}

// The access sequence of one whole-chip read, recorded once.
std::vector<testsupport::PortAccess> recordWholeChip(sim::Adapter& adapter, platform::Clock& clock) {
  testsupport::PortRecorder recorder(adapter);
  platform::installHost({nullptr, nullptr, nullptr, &clock, &recorder});
  readWholeChip();
  return recorder.accesses();
}

void BM_WholeChipRead(benchmark::State& state) {
  deviceSettings = {static_cast<std::uint8_t>(state.range(0)), 1, static_cast<std::uint8_t>(state.range(1))};
  BenchAdapter bench(deviceSettings.chipType);
  const std::size_t accesses = recordWholeChip(bench.adapter(), bench.clock()).size();
  platform::installHost({nullptr, nullptr, nullptr, &bench.clock(), &bench.adapter()});
  for (auto _ : state) readWholeChip();
  const std::size_t words = currentGeometry().lastAddress + 1u;
  reportPerWord(state, words, accesses);
  state.SetLabel(std::string(chipName(deviceSettings.chipType)) + " mode " + std::to_string(deviceSettings.mode));
}

void BM_ReplayOnBareAdapter(benchmark::State& state) {
  deviceSettings = {static_cast<std::uint8_t>(state.range(0)), 1, static_cast<std::uint8_t>(state.range(1))};
  BenchAdapter bench(deviceSettings.chipType);
  const auto accesses = recordWholeChip(bench.adapter(), bench.clock());
  for (auto _ : state) testsupport::replay(accesses, bench.adapter());
  const std::size_t words = currentGeometry().lastAddress + 1u;
  reportPerWord(state, words, accesses.size());
  state.SetLabel(std::string(chipName(deviceSettings.chipType)) + " mode " + std::to_string(deviceSettings.mode));
}

void allGeometries(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"chip", "mode"});
  for (int chipType = 1; chipType <= kChipTypeCount; ++chipType)
    for (int mode = 1; mode <= kModeCount; ++mode) benchmark->Args({chipType, mode});
}

BENCHMARK(BM_WholeChipRead)->Apply(allGeometries);
BENCHMARK(BM_ReplayOnBareAdapter)->Apply(allGeometries);

}  // namespace
