#include "batch/chip_loops.h"

#include "batch/interruption.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"

namespace batch {

namespace {

constexpr std::uint8_t kNoSettle = 0;

bool isSelected(const AddressSelection& selected, std::size_t address) { return selected.empty() || selected[address]; }

// The programming instructions between EWEN and EWDS.
void programEnabled(Microwire& bus, const ChipInSocket& chip, const WritePlan& plan,
                    const std::vector<std::uint16_t>& image, const WordProgress& progress, ProgramOutcome& outcome) {
  // A stop that came before the wait ran out makes a chip that never showed
  // ready an interruption: the signal, not the chip, ended the command.
  const auto ended = [&outcome](ReadyWait wait, const NotReady& at) {
    if (wait == ReadyWait::Ready) return false;
    if (stopRequested())
      outcome.interrupted = true;
    else
      outcome.notReady = at;
    return true;
  };
  if (plan.bulk != BulkStep::None) {
    if (stopRequested()) {
      outcome.interrupted = true;
      return;
    }
    const bool eraseAll = plan.bulk == BulkStep::EraseAll;
    if (ended(eraseAll ? issueEral(bus, chip) : issueWral(bus, chip, plan.bulkValue),
              NotReady{eraseAll ? "ERAL" : "WRAL", 0}))
      return;
    outcome.bulkDone = true;
  }
  for (const std::uint16_t address : plan.addresses) {
    if (stopRequested()) {
      outcome.interrupted = true;
      return;
    }
    if (ended(issueWrite(bus, chip, address, image[address], kNoSettle), NotReady{"WRITE", address})) return;
    progress(++outcome.wordWrites);
  }
}

}  // namespace

std::size_t selectedCount(const AddressSelection& selected, std::size_t count) {
  if (selected.empty()) return count;
  std::size_t taken = 0;
  for (std::size_t address = 0; address < count; ++address) taken += selected[address] ? 1 : 0;
  return taken;
}

std::vector<std::uint16_t> readChip(Microwire& bus, const ChipInSocket& chip, const WordProgress& progress) {
  const std::size_t count = chipGeometry(chip).lastAddress + 1u;
  std::vector<std::uint16_t> words;
  words.reserve(count);
  for (std::size_t address = 0; address < count && !stopRequested(); ++address) {
    words.push_back(issueRead(bus, chip, static_cast<std::uint16_t>(address), kNoSettle));
    progress(address + 1);
  }
  return words;
}

ProgramOutcome programPlan(Microwire& bus, const ChipInSocket& chip, const WritePlan& plan,
                           const std::vector<std::uint16_t>& image, const WordProgress& progress) {
  ProgramOutcome outcome;
  if (plan.empty()) return outcome;
  if (stopRequested()) {
    outcome.interrupted = true;
    return outcome;
  }
  issueEwen(bus, chip);
  programEnabled(bus, chip, plan, image, progress, outcome);
  issueEwds(bus, chip);
  return outcome;
}

ProgramOutcome eraseChip(Microwire& bus, const ChipInSocket& chip) {
  WritePlan plan;
  plan.bulk = BulkStep::EraseAll;
  return programPlan(bus, chip, plan, {}, [](std::size_t) {});
}

std::uint16_t erasedWord(const ChipInSocket& chip) {
  return static_cast<std::uint16_t>((1u << chipGeometry(chip).dataBits) - 1);
}

Comparison compareWords(const std::vector<std::uint16_t>& expected, const std::vector<std::uint16_t>& read,
                        std::size_t limit, const AddressSelection& selected) {
  Comparison comparison;
  for (std::size_t address = 0; address < expected.size(); ++address) {
    if (!isSelected(selected, address) || read[address] == expected[address]) continue;
    ++comparison.differing;
    if (comparison.first.size() < limit)
      comparison.first.push_back({static_cast<std::uint16_t>(address), expected[address], read[address]});
  }
  return comparison;
}

}  // namespace batch
