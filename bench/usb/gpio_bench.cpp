// A 93C66 read and programmed whole through the Linux GPIO back-end, its
// real code, on the fake controller of the tests, whose line calls take
// 200 ns each on the simulated bench's timeline. The chip and the program's
// ready timeout keep time on that timeline too, so the modelled time is the
// board's: the calls, the back-end's half-period waits and the chip's write
// cycles. Each figure is set beside the chip's own limit: for reading, the
// CLK cycles clocked at the chip's fastest clock; for programming, one
// write cycle per word.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sim_rig.h"
#include "ports/gpio/gpio_port.h"
#include "support/fake_gpiod.h"

namespace {

// The 93xx46/56/66 datasheets' shortest CLK period (high plus low time) at 1.8 V.
constexpr double kClockPeriodNanos1V8 = 2000;
constexpr std::uint32_t kWriteCycleMicros = sim::AdapterConfig{}.writeMicros;

void gpioWholeChip(benchmark::State& state, bool programming) {
  const ChipInSocket eeprom = bench::useGeometryOf(state);
  // At 1.8 V, behind the fake controller, which puts the board's time on the timeline.
  bench::SimRig rig(eeprom.chipType, kWriteCycleMicros, 0, sim::Supply::V1_8);
  const ports::Wiring wiring = testsupport::gpioWiring("cs1=8,clk1=11,di1=10,do1=9,org1=25");
  testsupport::FakeGpioChip chip(rig.adapter(), wiring);
  ports::GpioPort port("gpio", testsupport::FakeGpioChip::kChip, wiring, chip.clock());
  rig.useProgramPort(port);
  const std::vector<std::uint16_t> words = bench::someWords(eeprom);
  double calls = 0, nanos = 0, rises = 0;
  for (auto _ : state) {
    const int callsBefore = chip.valueCalls();
    const long risesBefore = chip.clockRises();
    const std::uint64_t start = rig.adapter().nowNanos();
    bench::wholeChip(rig.microwire(), eeprom, programming, words);
    calls = chip.valueCalls() - callsBefore;
    rises = static_cast<double>(chip.clockRises() - risesBefore);
    nanos = static_cast<double>(rig.adapter().nowNanos() - start);
  }
  const double count = static_cast<double>(words.size());
  state.counters["words"] = count;
  state.counters["calls"] = calls;
  state.counters["calls/word"] = calls / count;
  state.counters["modelled ms"] = nanos / 1e6;
  if (programming) {
    state.counters["x write cycles"] = nanos / (count * kWriteCycleMicros * 1e3);
  } else {
    state.counters["CLK cycles"] = rises;
    state.counters["x 1.8V clock"] = nanos / (rises * kClockPeriodNanos1V8);
    state.counters["x 5V clock"] = nanos / (rises * bench::kFastestClockPeriodNanos);
  }
  state.counters["timing violations"] = static_cast<double>(rig.adapter().timingViolations().size());
}

void BM_GpioRead93C66(benchmark::State& state) { gpioWholeChip(state, false); }
void BM_GpioProgram93C66(benchmark::State& state) { gpioWholeChip(state, true); }

BENCHMARK(BM_GpioRead93C66)->Apply(bench::the93C66InBothOrganisations)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpioProgram93C66)->Apply(bench::the93C66InBothOrganisations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
