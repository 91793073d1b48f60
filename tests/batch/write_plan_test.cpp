// The write planner's choice between word writes and ERAL or WRAL first,
// by the time each would take, and the settle wait it counts with.
#include <gtest/gtest.h>

#include "batch/batch_commands.h"
#include "batch/batch_report.h"
#include "batch/write_plan.h"
#include "programmer/chip_geometry.h"
#include "programmer/microwire.h"
#include "support/sim_session.h"

namespace {

using batch::BulkStep;

// Erased value of an 8-bit word; the planner gets it as an argument and the replay below uses it
// for ERAL.
constexpr std::uint16_t kErased = 0xFF;
constexpr std::size_t kWords = 512;

// Values run from 0 to 250 and start over, so no word equals FF and erasing changes all 512. A
// value such as 5A (90) occurs twice, at 90 and 341, which is where the kWords - 2 in the cases
// comes from.
std::vector<std::uint16_t> counting() {
  std::vector<std::uint16_t> words(kWords);
  for (std::size_t i = 0; i < kWords; ++i) words[i] = static_cast<std::uint16_t>(i % 251);
  return words;
}

// The first count words of base replaced by value.
std::vector<std::uint16_t> withFirst(std::vector<std::uint16_t> base, std::size_t count, std::uint16_t value) {
  // The count must not exceed the size of base, since fill_n does not check it. The base is a
  // copy, so the caller's vector stays as it was.
  std::fill_n(base.begin(), count, value);
  return base;
}

}  // namespace

TEST(WritePlan, TheQuickerOfWordWritesAndABulkInstruction) {
  const std::vector<std::uint16_t> erased(kWords, kErased);
  struct Case {
    const char* name;
    std::vector<std::uint16_t> onChip, image;
    std::uint64_t settleMillis;
    BulkStep bulk;
    std::size_t wordWrites;
    std::size_t changed;
    // Only selects the bulk cycle count; the number of words comes from the vectors, whatever the
    // chip's real size.
    ChipType chipType = ChipType::k93C46;
  };
  // With no settle wait the cycle counts decide. On a 93C86, five word writes beat the six cycles
  // of WRAL but lose to the three of ERAL, and two word writes beat ERAL.
  const std::vector<Case> cases = {
      {"equal", counting(), counting(), 500, BulkStep::None, 0, 0},
      {"one word to erase", withFirst(erased, 1, 0x12), erased, 500, BulkStep::None, 1, 1},
      {"one word to erase, no settle", withFirst(erased, 1, 0x12), erased, 0, BulkStep::None, 1, 1},
      {"a whole chip to erase", counting(), erased, 500, BulkStep::EraseAll, 0, kWords},
      {"one value everywhere", counting(), std::vector<std::uint16_t>(kWords, 0x5A), 500, BulkStep::WriteAll, 0,
       kWords - 2},
      {"fifty words to erase: the settle wait outweighs them", withFirst(erased, 50, 0), erased, 500, BulkStep::None,
       50, 50},
      {"fifty words to erase without a settle wait", withFirst(erased, 50, 0), erased, 0, BulkStep::EraseAll, 0, 50},
      {"mostly one value", counting(), withFirst(std::vector<std::uint16_t>(kWords, 0x33), 7, 0x44), 500,
       BulkStep::WriteAll, 7, kWords - 2},
      // WRAL of a 93C86 takes six write cycles, ERAL three.
      {"five words to one value, no settle", withFirst(std::vector<std::uint16_t>(kWords, 0), 5, 1),
       std::vector<std::uint16_t>(kWords, 0), 0, BulkStep::WriteAll, 0, 5},
      {"five words to one value on a 93C86", withFirst(std::vector<std::uint16_t>(kWords, 0), 5, 1),
       std::vector<std::uint16_t>(kWords, 0), 0, BulkStep::None, 5, 5, ChipType::k93C86},
      {"five words to erase on a 93C86", withFirst(erased, 5, 0), erased, 0, BulkStep::EraseAll, 0, 5,
       ChipType::k93C86},
      {"two words to erase on a 93C86", withFirst(erased, 2, 0), erased, 0, BulkStep::None, 2, 2, ChipType::k93C86},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settle time is given in milliseconds and passed in microseconds, the unit of the write
    // cycle beside it.
    const batch::WritePlan plan = batch::planWrite(
        c.onChip, c.image, kErased, {batch::kPlannedWriteCycleMicros, c.settleMillis * 1000, bulkCycles(c.chipType)});
    EXPECT_EQ(plan.bulk, c.bulk);
    EXPECT_EQ(plan.addresses.size(), c.wordWrites);
    // Counts the words that differ between chip and image, not the writes: a whole chip erased by
    // ERAL has 512 changed words and no word writes.
    EXPECT_EQ(plan.changedWords, c.changed);
    // In the WRAL cases only leading words depart from the common value, so the last word of the
    // image is the value to expect.
    if (c.bulk == BulkStep::WriteAll) {
      EXPECT_EQ(plan.bulkValue, c.image.back());
    }
    // Whatever the plan, doing it leaves the image.
    std::vector<std::uint16_t> chip = c.onChip;
    // The bulk step has to come first, as it overwrites every word, including those the single
    // writes set.
    if (plan.bulk != BulkStep::None) chip.assign(kWords, plan.bulk == BulkStep::EraseAll ? kErased : plan.bulkValue);
    for (const std::uint16_t address : plan.addresses) chip[address] = c.image[address];
    EXPECT_EQ(chip, c.image);
  }
  // Planning every word compares nothing with a chip, so all 512 addresses are listed.
  EXPECT_EQ(batch::planEveryWord(counting()).addresses.size(), kWords);
}

// The settle wait of EWEN, ERAL and EWDS as the batch mode sets it, seen in
// the waits the headless host logs; the screens keep their 500 ms.
TEST(WritePlan, TheSettleWaitIsTheBatchsToSet) {
  for (const int settle : {500, 0, 20}) {
    SCOPED_TRACE(settle);
    // A new session for each settle time keeps the log to the waits of one run.
    testsupport::SimSession session(testsupport::simOptions("93C46,none"));
    batch::BatchRequest request;
    request.command = batch::Command::Erase;
    request.chipType = ChipType::k93C46;
    request.org = 8;
    request.settleMillis = settle;
    batch::ReportStreams streams;
    EXPECT_EQ(batch::runBatch(batch::prepareBatch(request), streams, &session.adapter()), 0);
    const std::vector<std::string> waits = session.events();
    // One wait each for EWEN, ERAL and EWDS; a settle time of 0 must leave the log empty rather
    // than add entries of zero length.
    const std::vector<std::string> expected =
        settle == 0 ? std::vector<std::string>{} : std::vector<std::string>(3, "delay " + std::to_string(settle));
    EXPECT_EQ(waits, expected);
  }
}
