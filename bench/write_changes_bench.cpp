// The batch subcommand write on a 93C66 with 8-bit words at a 3 ms write
// cycle: an image that differs from the chip in 1, in 16 and in every word,
// against writing every word (--all-words). Each write reads the chip first
// (but --all-words), programs what its plan says and reads the whole chip
// back. The figures are the simulated adapter's modelled time (1 us per port
// access, the write cycles and ready polls on the same timeline), the same
// on every run; "host" is the real time the host spends simulating it. The
// settle waits of EWEN and EWDS (and of ERAL and WRAL) are counted, not
// slept: "with settle" adds them at the run's --settle-ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "batch/chip_loops.h"
#include "batch/write_plan.h"
#include "bench/sim_rig.h"
#include "programmer/microwire.h"

namespace {

constexpr std::uint32_t kWriteCycleMicros = 3000;
constexpr ChipType kChip93C66 = ChipType::k93C66;

// What the write subcommand does with an image; the host's seconds for it.
double writeImage(Microwire& bus, const ChipInSocket& chip, const std::vector<std::uint16_t>& image, bool everyWord) {
  return bench::secondsOf([&] {
    batch::WritePlan plan;
    if (everyWord) {
      plan = batch::planEveryWord(image);
    } else {
      const std::vector<std::uint16_t> onChip = batch::readChip(bus, chip, bench::noProgress);
      const batch::WriteCosts costs{batch::kPlannedWriteCycleMicros,
                                    static_cast<std::uint64_t>(chip.settleMillis) * 1000, bulkCycles(chip.chipType)};
      plan = batch::planWrite(onChip, image, batch::erasedWord(chip), costs);
    }
    benchmark::DoNotOptimize(batch::programPlan(bus, chip, plan, image, bench::noProgress));
    benchmark::DoNotOptimize(batch::readChip(bus, chip, bench::noProgress));
  });
}

// An erased chip's image with the first count words changed.
std::vector<std::uint16_t> erasedBut(std::size_t count, std::size_t words) {
  std::vector<std::uint16_t> image(words, 0xFF);
  for (std::size_t address = 0; address < count; ++address)
    image[address * (words / count)] = static_cast<std::uint16_t>(address & 0x7F);
  return image;
}

// Words without a common value and without an erased one.
std::vector<std::uint16_t> distinctWords(std::size_t words, unsigned salt) {
  std::vector<std::uint16_t> image(words);
  for (std::size_t address = 0; address < words; ++address)
    image[address] = static_cast<std::uint16_t>((address * 0x9E37u + salt) % 0xFF);
  return image;
}

void BM_WriteOnlyWhatDiffers(benchmark::State& state) {
  const ChipInSocket chip{kChip93C66, 1, Organisation::Words8, static_cast<std::uint16_t>(state.range(0))};
  state.SetLabel("93C66 8-bit, --settle-ms " + std::to_string(state.range(0)));
  bench::SimRig rig(kChip93C66, kWriteCycleMicros);
  const std::size_t words = static_cast<std::size_t>(bench::wordsOf(chip));
  const std::vector<std::uint16_t> erased(words, 0xFF);

  struct Case {
    const char* name;
    std::vector<std::uint16_t> image;  // written to a chip that holds before
    std::vector<std::uint16_t> before;
    bool everyWord;
    double modelledSeconds = 0;
    double hostSeconds = 0;
    double waitSeconds = 0;
  };
  std::vector<Case> cases = {
      {"1 word", erasedBut(1, words), erased, false},
      {"16 words", erasedBut(16, words), erased, false},
      {"all words", distinctWords(words, 1), distinctWords(words, 7), false},
      {"every word", distinctWords(words, 3), {}, true},
  };
  for (auto _ : state) {
    for (Case& c : cases) {
      // Bring the chip to the case's start, untimed, then time the write.
      if (!c.before.empty()) writeImage(rig.microwire(), chip, c.before, false);
      rig.waits().reset();
      const std::uint64_t start = rig.adapter().nowNanos();
      c.hostSeconds += writeImage(rig.microwire(), chip, c.image, c.everyWord);
      c.modelledSeconds += static_cast<double>(rig.adapter().nowNanos() - start) * 1e-9;
      c.waitSeconds += static_cast<double>(rig.waits().milliseconds()) / 1e3;
    }
  }

  const double runs = static_cast<double>(state.iterations());
  const double everyWord = cases.back().modelledSeconds / runs;
  for (const Case& c : cases) {
    state.counters[std::string(c.name) + " ms"] = c.modelledSeconds / runs * 1e3;
    state.counters[std::string(c.name) + " ms with settle"] = (c.modelledSeconds + c.waitSeconds) / runs * 1e3;
    state.counters[std::string(c.name) + " host ms"] = c.hostSeconds / runs * 1e3;
    if (&c != &cases.back()) state.counters[std::string(c.name) + "/every word"] = c.modelledSeconds / runs / everyWord;
  }
  // The floor of a full rewrite: every word's write cycle.
  state.counters["every word/floor"] = everyWord / (static_cast<double>(words) * kWriteCycleMicros * 1e-6);
}

// The time column is the host's for a run of all four cases and the writes
// that prepare them.
BENCHMARK(BM_WriteOnlyWhatDiffers)
    ->ArgName("settle_ms")
    ->Arg(500)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
