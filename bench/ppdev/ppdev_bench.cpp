// A whole-chip read and programming through the ppdev back-end, its real
// code, on the fake parallel-port device of the tests, in front of the
// simulated adapter (the fake's 1000 ns per register access, an ISA-bus
// port, the adapter's own accesses taking none; write cycle 0, so each ready
// wait sees ready at its first poll). The figure that
// counts is the ioctls per word: each of the program's port accesses was
// one before the back-end kept the data register's value, and is now one
// only where it writes the lines or reads the status. The timed runs give
// a 93C66 at the simulator's 3 ms write cycle, the ready polls included,
// against the chip's own limit.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sim_rig.h"
#include "ports/ppdev/ppdev_port.h"
#include "support/fake_ppdev.h"
#include "support/port_recorder.h"

namespace {

void ppdevWholeChip(benchmark::State& state, bool programming) {
  const ChipInSocket chip = bench::useGeometryOf(state);
  bench::SimRig rig(chip.chipType, 0, 0);
  testsupport::FakePpdev device(rig.adapter());
  ports::PpdevPort port(testsupport::FakePpdev::kDevice, device.clock());
  testsupport::PortRecorder recorder(port);
  rig.useProgramPort(recorder);
  const std::vector<std::uint16_t> words = bench::someWords(chip);
  double accesses = 0, ioctls = 0, dataReads = 0, nanos = 0;
  for (auto _ : state) {
    recorder.clear();
    device.resetTransfers();
    const std::uint64_t start = rig.adapter().nowNanos();
    bench::wholeChip(rig.microwire(), chip, programming, words);
    accesses = static_cast<double>(recorder.accesses().size());
    ioctls = static_cast<double>(device.transfers().total());
    dataReads = static_cast<double>(device.transfers().dataReads);
    nanos = static_cast<double>(rig.adapter().nowNanos() - start);
  }
  const double count = static_cast<double>(words.size());
  state.counters["ioctls/word before"] = accesses / count;
  state.counters["ioctls/word"] = ioctls / count;
  state.counters["PPRDATA"] = dataReads;
  state.counters["modelled us/word"] = nanos / 1e3 / count;
}

void ppdevTimed(benchmark::State& state, bool programming) {
  constexpr std::uint32_t kWriteCycleMicros = sim::AdapterConfig{}.writeMicros;
  const ChipInSocket chip = bench::useGeometryOf(state);
  bench::SimRig rig(chip.chipType, kWriteCycleMicros, 0);
  testsupport::FakePpdev device(rig.adapter());
  ports::PpdevPort port(testsupport::FakePpdev::kDevice, device.clock());
  rig.useProgramPort(port);
  bench::timedWholeChip(state, chip, rig, programming, kWriteCycleMicros, "ioctls",
                        [&] { return device.transfers().total(); });
}

void BM_PpdevRead(benchmark::State& state) { ppdevWholeChip(state, false); }
void BM_PpdevProgram(benchmark::State& state) { ppdevWholeChip(state, true); }
void BM_PpdevTimedRead(benchmark::State& state) { ppdevTimed(state, false); }
void BM_PpdevTimedProgram(benchmark::State& state) { ppdevTimed(state, true); }

BENCHMARK(BM_PpdevRead)->Apply(bench::everyGeometry)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpdevProgram)->Apply(bench::everyGeometry)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpdevTimedRead)->Apply(bench::the93C66InBothOrganisations)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpdevTimedProgram)
    ->Apply(bench::the93C66InBothOrganisations)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
