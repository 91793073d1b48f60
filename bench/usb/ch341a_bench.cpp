// The CH341A back-end on the fake device: the round trips on the USB bus of
// a whole-chip read and of whole-chip programming (write cycle 0, so every
// ready wait sees ready at its first poll) for every geometry, by the loops
// of the batch subcommands read and write (every word programmed), and the
// time they mean at 1 ms
// (full-speed bus) and 125 us per round trip.
#include <benchmark/benchmark.h>

#include <vector>

#include "batch/chip_loops.h"
#include "batch/write_plan.h"
#include "bench/sim_rig.h"
#include "ports/ch341a/ch341a_port.h"
#include "support/fake_ch341a.h"

namespace {

void measureRoundTrips(benchmark::State& state, bool programming) {
  bench::useGeometryOf(state);
  bench::SimRig rig(deviceSettings.chipType, 0);
  // ORG on D1, so both organisations can be driven.
  const ports::Wiring wiring = ports::applyPins(ports::Ch341aPort::defaultWiring(), "org1=D1", ports::Ch341aPort::pinSet());
  testsupport::FakeCh341a device(rig.adapter(), wiring);
  ports::Ch341aPort port(1, wiring);
  rig.useProgramPort(port);
  const std::vector<std::uint16_t> words = bench::someWords();

  long roundTrips = 0;
  for (auto _ : state) {
    device.resetCounts();
    if (programming)
      benchmark::DoNotOptimize(batch::programPlan(batch::planEveryWord(words), words, bench::noProgress));
    else
      benchmark::DoNotOptimize(batch::readChip(bench::noProgress));
    port.flush();
    roundTrips = device.roundTrips();
  }
  const double count = static_cast<double>(words.size());
  state.counters["words"] = count;
  state.counters["round trips"] = static_cast<double>(roundTrips);
  state.counters["trips-words"] = static_cast<double>(roundTrips) - count;
  state.counters["s at 1ms"] = static_cast<double>(roundTrips) * 1e-3;
  state.counters["s at 125us"] = static_cast<double>(roundTrips) * 125e-6;
}

void BM_Ch341aWholeChipRead(benchmark::State& state) { measureRoundTrips(state, false); }
void BM_Ch341aWholeChipProgram(benchmark::State& state) { measureRoundTrips(state, true); }

BENCHMARK(BM_Ch341aWholeChipRead)->Apply(bench::everyGeometry)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ch341aWholeChipProgram)->Apply(bench::everyGeometry)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
