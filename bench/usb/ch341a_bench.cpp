// The CH341A back-end on the timed fake device: a 93C66 read whole and
// programmed whole (every word) in both organisations, by the loops of the
// batch subcommands read and write. The figures are the round trips on the
// USB bus and the time the fake models for them (its sub-commands, packets
// and the bus's 1 ms frames), against the chip's own limit: for reading the
// clock cycles the chip saw at its fastest clock, 2 MHz at 5 V; for
// programming one write cycle of the simulated chip per word. The chip's
// write cycle and the program's clock run on the bench's timeline, so a
// ready poll costs modelled time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/sim_rig.h"
#include "ports/ch341a/ch341a_port.h"
#include "ports/sim/adapter.h"
#include "support/fake_ch341a.h"

namespace {

constexpr std::uint32_t kWriteCycleMicros = sim::AdapterConfig{}.writeMicros;

void measureOnTimedFake(benchmark::State& state, bool programming) {
  const ChipInSocket chip = bench::useGeometryOf(state);
  // The fake puts the device's time on the timeline.
  bench::SimRig rig(chip.chipType, kWriteCycleMicros, 0);
  // ORG on D1, so both organisations can be driven.
  const ports::Wiring wiring =
      ports::applyPins(ports::Ch341aPort::defaultWiring(), "org1=D1", ports::Ch341aPort::pinSet());
  testsupport::FakeCh341a device(rig.adapter(), wiring);
  ports::Ch341aPort port(1, wiring);
  rig.useProgramPort(port);
  const std::vector<std::uint16_t> words = bench::someWords(chip);

  for (auto _ : state) {
    device.resetCounts();
    bench::wholeChip(rig.microwire(), chip, programming, words);
    port.flush();
  }
  const double count = static_cast<double>(words.size());
  const double modelledSeconds = static_cast<double>(device.modelledNanos()) * 1e-9;
  const double chipLimitSeconds =
      programming ? count * kWriteCycleMicros * 1e-6
                  : static_cast<double>(device.chipClockCycles()) * bench::kFastestClockPeriodNanos * 1e-9;
  state.counters["words"] = count;
  state.counters["round trips"] = static_cast<double>(device.roundTrips());
  state.counters["modelled s"] = modelledSeconds;
  state.counters["chip limit s"] = chipLimitSeconds;
  state.counters["x chip limit"] = modelledSeconds / chipLimitSeconds;
  state.counters["violations"] = static_cast<double>(rig.adapter().timingViolations().size());
}

void BM_Ch341aTimedRead(benchmark::State& state) { measureOnTimedFake(state, false); }
void BM_Ch341aTimedProgram(benchmark::State& state) { measureOnTimedFake(state, true); }

BENCHMARK(BM_Ch341aTimedRead)->Apply(bench::the93C66InBothOrganisations)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ch341aTimedProgram)
    ->Apply(bench::the93C66InBothOrganisations)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
