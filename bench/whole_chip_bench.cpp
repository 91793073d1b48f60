// Whole-chip read and whole-chip programming of every geometry through the
// simulated adapter, by the loops of the batch subcommands read and write.
// Each run is followed by a bare replay of the same port accesses on the same
// adapter, so the ratio of the two times is what the program's own code adds
// on top of the port. The chip's write cycle is zero here: these figures are
// bound by the port, not by the chip. The timed runs give a 93C66 and the
// largest chip, a 93C86, at the simulator's 3 ms write cycle on the adapter's timeline (1 us an access,
// the ready polls included) against the chip's own limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "batch/chip_loops.h"
#include "bench/sim_rig.h"
#include "support/port_recorder.h"

namespace {

// The loops of the batch subcommands read and write (without its read-back).
void readWholeChip(Microwire& bus, const ChipInSocket& chip, const std::vector<std::uint16_t>&) {
  benchmark::DoNotOptimize(batch::readChip(bus, chip, bench::noProgress));
}

void programWholeChip(Microwire& bus, const ChipInSocket& chip, const std::vector<std::uint16_t>& words) {
  benchmark::DoNotOptimize(batch::programPlan(bus, chip, batch::planEveryWord(words), words, bench::noProgress));
}

void measureAgainstReplay(benchmark::State& state,
                          void (*operation)(Microwire&, const ChipInSocket&, const std::vector<std::uint16_t>&)) {
  const ChipInSocket chip = bench::useGeometryOf(state);
  bench::SimRig rig(chip.chipType, 0);
  const std::vector<std::uint16_t> wordsToProgram = bench::someWords(chip);
  testsupport::PortRecorder recorder(rig.adapter());
  rig.useProgramPort(recorder);
  operation(rig.microwire(), chip, wordsToProgram);
  const std::vector<testsupport::PortAccess> accesses = recorder.accesses();
  rig.useProgramPort(rig.adapter());

  // Program and replay alternate, so a neighbour's load on the machine falls
  // on both alike; the median of the pairs' ratios ignores the pairs it hit.
  double programSeconds = 0;
  double replaySeconds = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    const double seconds = bench::secondsOf([&] { operation(rig.microwire(), chip, wordsToProgram); });
    state.SetIterationTime(seconds);
    const double replay = bench::secondsOf([&] { testsupport::replay(accesses, rig.adapter()); });
    programSeconds += seconds;
    replaySeconds += replay;
    ratios.push_back(seconds / replay);
  }

  const double words = bench::wordsOf(chip);
  const double runs = static_cast<double>(state.iterations());
  state.counters["ns/word"] = programSeconds * 1e9 / (runs * words);
  state.counters["accesses/word"] = static_cast<double>(accesses.size()) / words;
  state.counters["replay ns/word"] = replaySeconds * 1e9 / (runs * words);
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["program/replay"] = ratios[ratios.size() / 2];
}

void BM_WholeChipRead(benchmark::State& state) { measureAgainstReplay(state, readWholeChip); }
void BM_WholeChipProgram(benchmark::State& state) { measureAgainstReplay(state, programWholeChip); }

void simTimed(benchmark::State& state, bool programming) {
  constexpr std::uint32_t kWriteCycleMicros = sim::AdapterConfig{}.writeMicros;
  const ChipInSocket chip = bench::useGeometryOf(state);
  bench::SimRig rig(chip.chipType, kWriteCycleMicros);
  testsupport::PortRecorder recorder(rig.adapter());
  rig.useProgramPort(recorder);
  bench::timedWholeChip(state, chip, rig, programming, kWriteCycleMicros, "accesses",
                        [&] { return recorder.accesses().size(); });
}

void BM_SimTimedRead(benchmark::State& state) { simTimed(state, false); }
void BM_SimTimedProgram(benchmark::State& state) { simTimed(state, true); }

BENCHMARK(BM_WholeChipRead)->Apply(bench::everyGeometry)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeChipProgram)->Apply(bench::everyGeometry)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimTimedRead)
    ->Apply(bench::the93C66InBothOrganisations)
    ->Apply(bench::the93C86InBothOrganisations)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimTimedProgram)
    ->Apply(bench::the93C66InBothOrganisations)
    ->Apply(bench::the93C86InBothOrganisations)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
