// DEFINE, COPY and COPY ALL between the two simulated chips.
#include <gtest/gtest.h>

#include "console/console_state.h"
#include "console_session.h"
#include "datafile/memory_image.h"
#include "programmer/chip_geometry.h"
#include "support/program_run.h"
#include "support/screen_assert.h"

using namespace testsupport;
using namespace consoletest;

namespace {

constexpr std::size_t kBytes[] = {0, 128, 256, 256, 512};  // by chip type

bool sameSettings(const ScreenChip& a, const ScreenChip& b) {
  return a.chipType == b.chipType && a.block == b.block && a.mode == b.mode;
}

TEST(SecondaryBlock, CopiesNeedADefinedSecondary) {
  ConsoleSession session;
  session.setChip(1, countingBytes(128));
  // The batch mode's 93C06 and 93C86 are no chip of the screens.
  const ConsoleRun run = session.run(typed({"COPY ALL", "COPY 1.2", "COPY 00001.5", "DEFINE 93C99", "DEFINE 93C4",
                                            "DEFINE 93C06", "DEFINE 93C86", "COPY ALL"}),
                                     ScreenChip{ScreenChipType::k93C46, 1, Organisation::Words8});
  EXPECT_EQ(session.console().replyLines[1], " - sekundarni blok nedef.");
  EXPECT_EQ(session.console().replyLines[2], " - sekundarni blok nedef.");
  EXPECT_EQ(session.console().replyLines[3], " - sekundarni blok nedef.");  // the operands are not looked at
  for (const std::size_t line : {4, 5, 6, 7}) EXPECT_EQ(session.console().replyLines[line], " - error") << line;
  EXPECT_EQ(session.console().replyLines[8], " - sekundarni blok nedef.");
  EXPECT_EQ(errorBeeps(run.log), 4);
  EXPECT_TRUE(replyBeside(platform::screen(), 1, " - sekundarni blok nedef."));
  EXPECT_EQ(session.chip(2), std::string(512, '\xFF'));
}

TEST(SecondaryBlock, DefineKeepsTheLastValidName) {
  ConsoleSession session;
  const ConsoleRun run = session.run(typed({"DEFINE 93C56", "define 93c99", "DEFINE 93C66"}),
                                     ScreenChip{ScreenChipType::k93C46, 1, Organisation::Words8});
  EXPECT_EQ(session.console().replyLines[1], " - v sekundarnim bloku 93C56");
  EXPECT_EQ(session.console().replyLines[2], " - v sekundarnim bloku 93C56");
  EXPECT_EQ(session.console().replyLines[3], " - v sekundarnim bloku 93C66");
  EXPECT_EQ(run.secondaryType, ScreenChipType::k93C66);
  EXPECT_TRUE(replyBeside(platform::screen(), 2, " - v sekundarnim bloku 93C56"));
}

struct CopyAllCase {
  const char* chips;   // socket 1, socket 2
  ScreenChip primary;  // its socket holds the primary chip
  const char* define;
  const char* reply;
  std::size_t copied;  // bytes expected to reach the secondary
};

class CopyAll : public ::testing::TestWithParam<CopyAllCase> {};

TEST_P(CopyAll, CopiesBytesIntoTheOtherSocket) {
  const CopyAllCase& c = GetParam();
  ConsoleSession session(c.chips);
  const int primarySocket = c.primary.block;
  const int secondarySocket = 3 - primarySocket;
  const std::string primaryBytes = countingBytes(kBytes[chipTypeNumber(c.primary.chipType)], 3);
  const std::string secondaryName = std::string(c.chips).substr(secondarySocket == 1 ? 0 : 6, 5);
  const std::string secondaryBefore = countingBytes(kBytes[chipTypeNumber(*chipTypeOfName(secondaryName))], 0x80);
  session.setChip(primarySocket, primaryBytes);
  session.setChip(secondarySocket, secondaryBefore);

  const ConsoleRun run = session.run(typed({c.define, "COPY ALL"}), c.primary);
  EXPECT_EQ(session.console().replyLines[2], c.reply);
  EXPECT_EQ(errorBeeps(run.log), 0);
  EXPECT_TRUE(sameSettings(run.chip, c.primary));
  std::string expected = secondaryBefore;
  expected.replace(0, c.copied, primaryBytes.substr(0, c.copied));
  EXPECT_EQ(session.chip(secondarySocket), expected);
  EXPECT_EQ(session.chip(primarySocket), primaryBytes);
}

const CopyAllCase kCopyAllCases[] = {
    {"93C56,93C46",
     {ScreenChipType::k93C56, 1, Organisation::Words8},
     "DEFINE 93C46",
     " - sekundarni blok je mensi",
     0},
    {"93C57,93C56",
     {ScreenChipType::k93C57, 1, Organisation::Words8},
     "DEFINE 93C56",
     " - prekopirovano do sekun.",
     256},
    {"93C56,93C57",
     {ScreenChipType::k93C56, 1, Organisation::Words8},
     "DEFINE 93C57",
     " - prekopirovano do sekun.",
     256},
    {"93C46,93C66",
     {ScreenChipType::k93C46, 1, Organisation::Words8},
     "DEFINE 93C66",
     " - prekopirovano do sekun.",
     128},  // the rest untouched
    {"93C46,93C66",
     {ScreenChipType::k93C46, 1, Organisation::Words16},
     "DEFINE 93C66",
     " - prekopirovano do sekun.",
     128},  // bytes even in mode 2
    {"93C66,93C66",
     {ScreenChipType::k93C66, 1, Organisation::Words16},
     "DEFINE 93C66",
     " - prekopirovano do sekun.",
     512},
    {"93C66,93C46",
     {ScreenChipType::k93C46, 2, Organisation::Words8},
     "DEFINE 93C66",
     " - prekopirovano do sekun.",
     128},  // from socket 2 to socket 1
};

INSTANTIATE_TEST_SUITE_P(Chips, CopyAll, ::testing::ValuesIn(kCopyAllCases));

TEST(SecondaryBlock, CopyAllLeavesDecimalTextsInTheImage) {
  ConsoleSession session;
  std::string bytes = countingBytes(128);
  bytes[127] = '\xFF';
  session.setChip(1, bytes);
  const MemoryImage image =
      session.run(typed({"DEFINE 93C66", "COPY ALL"}), ScreenChip{ScreenChipType::k93C46, 1, Organisation::Words16})
          .image;
  EXPECT_EQ(image.entry(1), "0");
  EXPECT_EQ(image.entry(11), "10");
  EXPECT_EQ(image.entry(101), "100");
  EXPECT_EQ(image.entry(128), "255");
}

// Every COPY path puts the primary's settings back: each READ after it goes to
// the primary in 16-bit words again.
TEST(SecondaryBlock, CopyRestoresTheSettingsOnEveryPath) {
  ConsoleSession session("93C46,93C46");
  session.setChip(1, countingBytes(128));
  const ScreenChip primary{ScreenChipType::k93C46, 1, Organisation::Words16};
  const ConsoleRun run =
      session.run(typed({"DEFINE 93C46", "COPY 7F.80", "READ 3F", "COPY 80.0", "READ 3F", "COPY 1.", "READ 3F",
                         "COPY 1.2.3", "READ 3F", "COPY 7F.7F", "READ 3F", "COPY 2.1FF", "READ 3F"}),
                  primary);
  EXPECT_EQ(session.console().replyLines[1], " - v sekundarnim bloku 93C46");
  EXPECT_EQ(session.console().replyLines[2], " - error");  // target beyond the 93C46
  EXPECT_EQ(session.console().replyLines[4], " - error");  // source beyond the primary's bytes
  EXPECT_EQ(session.console().replyLines[6], " - error");  // no target
  EXPECT_EQ(session.console().replyLines[8], " - error");
  EXPECT_EQ(session.console().replyLines[10], " - adresa 7F na adresu 7F");
  EXPECT_EQ(session.console().replyLines[12], " - error");
  for (int n = 3; n <= 13; n += 2)
    EXPECT_EQ(session.console().replyLines[static_cast<std::size_t>(n)], " - na adrese 3F je cislo 7E7F") << n;
  EXPECT_EQ(errorBeeps(run.log), 5);
  EXPECT_TRUE(sameSettings(run.chip, primary));
  std::string expected(128, '\xFF');
  expected[0x7F] = 0x7F;
  EXPECT_EQ(session.chip(2), expected);
}

TEST(SecondaryBlock, CopyOneByteBetweenTwo93C66) {
  ConsoleSession session("93C66,93C66");
  session.setChip(1, countingBytes(512));
  session.run(typed({"DEFINE 93C66", "COPY 1FF.0"}), ScreenChip{ScreenChipType::k93C66, 1, Organisation::Words8});
  EXPECT_EQ(session.console().replyLines[2], " - adresa 1FF na adresu 0");
  EXPECT_TRUE(replyBeside(platform::screen(), 2, " - adresa 1FF na adresu 0"));
  std::string expected(512, '\xFF');
  expected[0] = countingBytes(512)[0x1FF];
  EXPECT_EQ(session.chip(2), expected);
}

TEST(SecondaryBlock, EndForgetsTheDefinition) {
  WorkArea area;
  const BinaryRun run = runBinary(area, inConsole({"DEFINE 93C66", "END"}) + inConsole({"COPY 1.2"}));
  EXPECT_TRUE(replyBeside(run.screen, 1, " - sekundarni blok nedef."));
  EXPECT_EQ(errorBeeps(run.log), 0);
}

}  // namespace
