// A 93C66 read and programmed whole through the FTDI MPSSE back-end, its
// real code, on the timed fake chip: socket 1 on the MPSSE's serial pins
// (bits clocked by the MPSSE), socket 2 on ACBUS (pin commands padded to
// half a clock period), both organisations, at the default clock. The
// figures: USB round trips, the time the fake's model of the MPSSE and the
// USB bus puts on the adapter's timeline, and its ratio to what the chip
// itself needs: for reading, the frame's clock cycles at the slowest chips'
// 1.8 V limit of 250 kHz, and at the fastest any chip takes (2 MHz, at
// 5 V); for programming, the words' write cycles (3 ms
// each, the simulated chip's default). The chip's write cycle and the
// program's ready timeout run on the same timeline, so the ready polls are
// in the round trips and the modelled time. Also the shortest pin times the
// fake saw, which the chips at 1.8 V need to be at least 1000 ns.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "bench/sim_rig.h"
#include "ports/ftdi/ftdi_port.h"
#include "support/fake_ftdi.h"

namespace {

constexpr ChipType k93C66 = ChipType::k93C66;
constexpr double kSlowestChipClockKhz = 250;
constexpr std::uint32_t kWriteCycleMicros = sim::AdapterConfig{}.writeMicros;

// The chips' directory, removed at the end.
struct ScratchDir {
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prog93-ftdi-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

void ftdiWholeChip(benchmark::State& state, bool program) {
  const auto socket = static_cast<std::uint8_t>(state.range(0));
  const ChipInSocket chip{k93C66, socket, *organisationOfNumber(static_cast<int>(state.range(1)))};
  state.SetLabel(std::string("93C66 socket ") + std::to_string(socket) +
                 (chip.mode == Organisation::Words8 ? " 8-bit" : " 16-bit"));
  ScratchDir dir;
  sim::AdapterConfig config;
  config.sockets[socket - 1].model = sim::chipModelOfName("93C66");
  config.dir = dir.path.string();
  config.accessNanos = 0;  // the fake puts the device's time on the timeline
  config.supply = sim::Supply::V1_8;
  testsupport::TimelineClock clock;
  sim::Adapter adapter(config, clock);
  clock.follow(adapter);
  bench::UnsleptWaits waits;
  const ports::Wiring& wiring = ports::FtdiPort::defaultWiring();
  testsupport::FakeFtdi device(adapter, wiring);
  const auto port = ports::FtdiPort::open("ftdi", "", wiring);
  platform::installHost({nullptr, nullptr, &waits, &clock, port.get()});
  Microwire bus(*port, clock);
  const std::vector<std::uint16_t> words = bench::someWords(chip);
  double roundTrips = 0;
  double nanos = 0;
  for (auto _ : state) {
    port->flush();
    device.resetCounts();
    const std::uint64_t start = adapter.nowNanos();
    bench::wholeChip(bus, chip, program, words);
    port->flush();  // what the loop leaves held back, as the program's next key read or exit sends it
    roundTrips += device.roundTrips();
    nanos += static_cast<double>(adapter.nowNanos() - start);
  }
  platform::installHost({});
  const double runs = static_cast<double>(state.iterations());
  const double count = static_cast<double>(words.size());
  const double chipNanos =
      program ? count * kWriteCycleMicros * 1e3 : bench::readClockCycles(chip) * 1e6 / kSlowestChipClockKhz;
  const double modelled = nanos / runs;
  state.counters["words"] = count;
  state.counters["round trips"] = roundTrips / runs;
  state.counters["modelled ms"] = modelled / 1e6;
  state.counters["x chip limit"] = modelled / chipNanos;
  if (!program)
    state.counters["x 5V clock"] = modelled / (bench::readClockCycles(chip) * bench::kFastestClockPeriodNanos);
  const testsupport::FakeFtdi::PinTiming& timing = device.pinTiming();
  state.counters["shortest ns"] =
      static_cast<double>(std::min({timing.clockHigh, timing.clockLow, timing.csLow, timing.readAfterRise}));
  state.counters["violations"] = static_cast<double>(adapter.timingViolations().size());
}

void bothSocketsAndOrganisations(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"socket", "mode"});
  for (int socket = 1; socket <= 2; ++socket)
    for (int mode = 1; mode <= 2; ++mode) benchmark->Args({socket, mode});
}

void BM_FtdiRead(benchmark::State& state) { ftdiWholeChip(state, false); }
void BM_FtdiProgram(benchmark::State& state) { ftdiWholeChip(state, true); }

BENCHMARK(BM_FtdiRead)->Apply(bothSocketsAndOrganisations)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FtdiProgram)->Apply(bothSocketsAndOrganisations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
