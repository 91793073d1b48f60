// Two simulated adapters driven from one process, their frames and batch
// commands interleaved: each chip ends as its own adapter's commands left it.
#include <gtest/gtest.h>

#include <string>

#include "programmer/instructions.h"
#include "support/batch_in_process.h"
#include "support/sim_session.h"

namespace {

using testsupport::simOptions;
using testsupport::SimSession;

// Both sessions use the same chip list but separate work areas, so a value that crossed from one
// adapter to the other would show up in the reads or in the chip files.
TEST(TwoAdapters, EachChipEndsAsItsOwnAdaptersCommandsLeftIt) {
  testsupport::WorkArea firstArea, secondArea;
  SimSession first(simOptions("93C46,93C66", firstArea.simDir()));
  SimSession second(simOptions("93C46,93C66", secondArea.simDir()));
  Microwire& one = first.adapter();
  Microwire& two = second.adapter();

  const ChipInSocket wide{ChipType::k93C66, 2, Organisation::Words16};
  issueEwen(one, wide);
  issueEwen(two, wide);
  // The tag in the high byte tells the adapters apart: address 3 gets 1103 through the first and
  // 2203 through the second.
  for (std::uint16_t address = 0; address < 4; ++address) {
    issueWrite(one, wide, address, static_cast<std::uint16_t>(0x1100 + address), 0);
    issueWrite(two, wide, address, static_cast<std::uint16_t>(0x2200 + address), 0);
  }
  issueEwds(one, wide);  // only the first adapter's chip refuses writes again
  issueWrite(two, wide, 4, 0x2204, 0);
  issueWrite(one, wide, 4, 0x1104, 0);
  for (std::uint16_t address = 0; address < 4; ++address) {
    EXPECT_EQ(issueRead(one, wide, address, 0), 0x1100 + address);
    EXPECT_EQ(issueRead(two, wide, address, 0), 0x2200 + address);
  }
  // The first chip dropped the write that came after its EWDS, so word 4 is still erased; the
  // second had no EWDS and took 2204.
  EXPECT_EQ(issueRead(one, wide, 4, 0), 0xFFFF);
  EXPECT_EQ(issueRead(two, wide, 4, 0), 0x2204);

  // Socket 1 of both made not blank, then erased through the first adapter alone.
  const ChipInSocket narrow{ChipType::k93C46, 1, Organisation::Words8};
  // Address 9 must hold something other than FF on both chips, or blank could not tell the erased
  // one from the other.
  for (Microwire* adapter : {&one, &two}) {
    issueEwen(*adapter, narrow);
    issueWrite(*adapter, narrow, 9, 0x5A, 0);
    issueEwds(*adapter, narrow);
  }
  const std::vector<std::string> socketOne = {"--socket", "1", "--chip", "93C46", "--org", "8"};
  const auto run = [&socketOne](Microwire& adapter, const std::string& command) {
    std::vector<std::string> args{command};
    args.insert(args.end(), socketOne.begin(), socketOne.end());
    return testsupport::runBatchCommand(adapter, args).exitCode;
  };
  EXPECT_EQ(run(one, "erase"), 0);
  EXPECT_EQ(run(two, "blank"), 4);
  EXPECT_EQ(run(one, "blank"), 0);

  EXPECT_EQ(firstArea.readFile("sim/socket1.bin"), std::string(128, '\xFF'));
  EXPECT_EQ(secondArea.readFile("sim/socket1.bin").substr(9, 1), "\x5A");
  // Words lie high byte first, so word 4 is bytes 8 and 9. The explicit length of 10 keeps the
  // zero byte of word 0 from ending the literal.
  EXPECT_EQ(firstArea.readFile("sim/socket2.bin").substr(0, 10),
            std::string("\x11\x00\x11\x01\x11\x02\x11\x03\xFF\xFF", 10));
  EXPECT_EQ(secondArea.readFile("sim/socket2.bin").substr(0, 10),
            std::string("\x22\x00\x22\x01\x22\x02\x22\x03\x22\x04", 10));
}

}  // namespace
