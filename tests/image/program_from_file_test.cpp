// "Programovani pameti": a data file written into the simulated chip of the
// current socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/data_files.h"
#include "support/program_run.h"
#include "support/screen_assert.h"

using namespace testsupport;

namespace {

// Opens the only file, then Enter on "Programovani pameti".
constexpr const char* kProgram = "<Down><Enter><Enter><Down><shot before><Enter><shot after>";

// The chip's words from its state file: bytes in 8-bit order, a 16-bit word
// high byte first.
std::vector<unsigned> chipWords(const std::string& bytes, int mode) {
  std::vector<unsigned> words;
  for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(mode)) {
    const auto byte = [&](std::size_t n) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[n])); };
    words.push_back(mode == 1 ? byte(i) : byte(i) << 8 | byte(i + 1));
  }
  return words;
}

// 64 distinct 16-bit words with 0xABCD at address 5.
std::vector<unsigned> sixteenBitWords() {
  std::vector<unsigned> values;
  for (unsigned n = 0; n < 64; ++n) values.push_back((n * 0x0101u) ^ 0x5A3Cu);
  values[5] = 0xABCD;
  return values;
}

std::vector<std::string> asWords(const std::vector<unsigned>& values) {
  std::vector<std::string> words;
  for (unsigned value : values) words.push_back(hexWord(value));
  return words;
}

}  // namespace

TEST(ProgramFromFile, WritesEverySixteenBitWordWithoutShowingAnything) {
  WorkArea area;
  area.writeFile("data/c46w.tvk", dataFileText(1, 2, asWords(sixteenBitWords())));
  const BinaryRun run = runBinary(area, kProgram);
  ASSERT_EQ(run.exitCode, 3);
  EXPECT_EQ(chipWords(area.readFile("sim/socket1.bin"), 2), sixteenBitWords());
  EXPECT_TRUE(sameSurface(run.shot("before"), run.shot("after")));
  // Only EWEN and EWDS wait to settle; the writes do not.
  EXPECT_EQ(std::count(run.log.begin(), run.log.end(), "delay 500"), 2);
}

TEST(ProgramFromFile, MissingWordsBecomeZeroAndBadWordsAreNotWritten) {
  WorkArea area;
  area.writeFile("sim/socket1.bin", std::string(128, '\x5A'));
  // 8-bit file: a non-digit, a value above 0xFF and a lower-case digit fail.
  area.writeFile("data/short.tvk", dataFileText(1, 1, {"0012", "00G1", "0034", "0100", "00ff", "0056"}));
  ASSERT_EQ(runBinary(area, kProgram).exitCode, 3);
  std::vector<unsigned> expected(128, 0);
  const unsigned start[] = {0x12, 0x5A, 0x34, 0x5A, 0x5A, 0x56};
  std::copy(std::begin(start), std::end(start), expected.begin());
  EXPECT_EQ(chipWords(area.readFile("sim/socket1.bin"), 1), expected);
}

TEST(ProgramFromFile, FollowsTheSocketTheEntryShows) {
  struct Case {
    const char* toggles;
    const char* programmed;
    const char* untouched;
  };
  for (const Case& c : {Case{"<Enter>", "sim/socket2.bin", "sim/socket1.bin"},
                        Case{"<Enter><Enter>", "sim/socket1.bin", "sim/socket2.bin"}}) {
    SCOPED_TRACE(c.toggles);
    WorkArea area;
    area.writeFile("data/c46w.tvk", dataFileText(1, 2, asWords(sixteenBitWords())));
    const std::string keys = std::string("<Down><Enter><Enter><Up>") + c.toggles + "<Up><Enter>";
    ASSERT_EQ(runBinary(area, keys, {"--sim-chips", "93C46,93C46"}).exitCode, 3);
    EXPECT_EQ(chipWords(area.readFile(c.programmed), 2), sixteenBitWords());
    const std::string untouched = area.readFile(c.untouched);
    EXPECT_TRUE(untouched.empty() || untouched == std::string(128, '\xFF'));
  }
}

TEST(ProgramFromFile, AConsoleLineThatEndedInErrorBeforehandChangesNoWord) {
  WorkArea area;
  area.writeFile("data/c46w.tvk", dataFileText(1, 2, asWords(sixteenBitWords())));
  // In the console (row 1) a WRITE whose data is no hex number, then END.
  const BinaryRun run = runBinary(area, std::string("<Enter>WRITE 5.G1<Enter>END<Enter>") + kProgram);
  ASSERT_EQ(run.exitCode, 3);
  ASSERT_GE(run.log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(run.log.begin(), run.log.begin() + 3),
            (std::vector<std::string>{"sound 800", "delay 100", "nosound"}));  // the console's error beep
  EXPECT_EQ(chipWords(area.readFile("sim/socket1.bin"), 2), sixteenBitWords());
}
