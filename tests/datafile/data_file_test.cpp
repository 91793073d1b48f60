// The data-file format: the files "Zapis souboru" writes for every geometry,
// and how loadImageFromFile and the header rule read files.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile/memory_image.h"
#include "programmer/chip_geometry.h"
#include "support/in_process_tools.h"
#include "support/program_run.h"

using namespace testsupport;

namespace {

std::string header(int chipType, int mode) {
  return "000" + std::to_string(chipType) + "\r\n000" + std::to_string(mode) + "\r\n";
}

std::string hexWord(unsigned word) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", word);
  return text;
}

// The words 0000, 0001, ... as a file's word lines, perLine words to a line.
std::string countingWords(int count, int perLine) {
  std::string lines;
  for (int n = 0; n < count; ++n) {
    lines += hexWord(static_cast<unsigned>(n));
    if ((n + 1) % perLine == 0) lines += "\r\n";
  }
  return lines;
}

std::string repeat(const std::string& keys, int times) {
  std::string script;
  for (int i = 0; i < times; ++i) script += keys;
  return script;
}

// The image the loads of a test fill.
MemoryImage image;

// Loads data/name from the work area as the program does.
void load(const WorkArea& area, const std::string& name) {
  ScopedCurrentDirectory inArea(area.root());
  loadImageFromFile(image, name);
}

std::vector<std::string> entries(int from, int to) {
  std::vector<std::string> texts;
  for (int n = from; n <= to; ++n) texts.push_back(image.entry(n));
  return texts;
}

::testing::AssertionResult emptyFrom(int first) {
  for (int n = first; n <= kImageEntries; ++n)
    if (!image.entry(n).empty())
      return ::testing::AssertionFailure() << "entry " << n << " holds \"" << image.entry(n) << '"';
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(DataFile, SavedForEveryGeometryAndReadBack) {
  struct Case {
    int chipType, mode;  // as the data file's header numbers them
    std::size_t fileSize;
  };
  const Case cases[] = {{1, 1, 536}, {1, 2, 274}, {2, 1, 1060}, {3, 2, 536}, {4, 1, 2110}, {4, 2, 1060}};
  for (const Case& c : cases) {
    const ChipType chipType = *chipTypeOfNumber(c.chipType);
    SCOPED_TRACE(testing::Message() << chipName(chipType) << " mode " << c.mode);
    WorkArea area;
    const int chipBytes = chipGeometry(chipType, Organisation::Words8).lastAddress + 1;
    std::string contents;
    for (int i = 0; i < chipBytes; ++i) contents += static_cast<char>((i * 37 + 11) & 0xFF);
    area.writeFile("sim/socket1.bin", contents);

    // Nastaveni: the chip type on row 1, the mode on row 3; then Zapis souboru.
    const std::string keys = "<Down><Down><Down><Enter>" + repeat("<Enter>", c.chipType - 1) + "<Down><Down>" +
                             repeat("<Enter>", c.mode - 1) + "<Esc><Up><Enter>CHIP<Enter>";
    const BinaryRun run = runBinary(area, keys, {"--sim-chips", std::string(chipName(chipType)) + ",none"});
    ASSERT_EQ(run.exitCode, 3) << run.err;

    const int words = chipGeometry(chipType, *organisationOfNumber(c.mode)).lastAddress + 1;
    std::vector<std::string> wordTexts;
    std::string expected = header(c.chipType, c.mode);
    for (int n = 0; n < words; ++n) {
      const auto byte = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(contents[i])); };
      wordTexts.push_back(hexWord(c.mode == 1 ? byte(n) : byte(2 * n) << 8 | byte(2 * n + 1)));
      expected += wordTexts.back();
      if ((n + 1) % 20 == 0) expected += "\r\n";
    }
    const std::string saved = area.readFile("data/CHIP.tvk");
    EXPECT_EQ(saved.size(), c.fileSize);
    EXPECT_EQ(saved, expected);

    load(area, "CHIP.tvk");
    EXPECT_EQ(entries(1, words), wordTexts);
    EXPECT_TRUE(emptyFrom(words + 1));
  }
}

TEST(DataFile, ReaderConventions) {
  const std::string twentyWords = countingWords(20, 20);
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> words;  // entries from 1; the rest must be empty
  };
  const Case cases[] = {
      {"16 words a line", header(1, 1) + countingWords(40, 16),
       [] {
         std::vector<std::string> w;
         for (unsigned n = 0; n < 40; ++n) w.push_back(hexWord(n));
         return w;
       }()},
      {"header only", header(1, 1), {}},
      {"header without line end", "0001\r\n0001", {}},
      {"end-of-file mark after word 10", header(1, 1) + twentyWords.substr(0, 40) + "\x1A" + "0011\r\n0012",
       [] {
         std::vector<std::string> w;
         for (unsigned n = 0; n < 10; ++n) w.push_back(hexWord(n));
         return w;
       }()},
      {"an 82-character line", header(1, 1) + twentyWords.substr(0, 80) + "XY\r\n00AA00BB",
       [] {
         std::vector<std::string> w;
         for (unsigned n = 0; n < 20; ++n) w.push_back(hexWord(n));
         w.insert(w.end(), {"XY\r\n", "00AA", "00BB"});
         return w;
       }()},
      {"a lone line feed is a character", header(1, 1) + "00AB\n00C\r\n0001", {"00AB", "\n00C", "0001"}},
      {"a word cut by the physical end", header(1, 1) + "00AB00C", {"00AB", "00C\x1A"}},
      {"carriage return without line feed", header(1, 1) + "00AB\r00CD", {"00AB", "00CD"}},
      {"characters taken as they are", header(1, 1) + "zz 7", {"zz 7"}},
      // The file is read in pieces of 16 KiB: a line end and a word across the seams.
      {"a line end across a seam", std::string(16383, '9') + "\r\n0001\r\n00AB", {"00AB"}},
      {"a word across a seam", std::string(16378, '9') + "\r\n1\r\n00AB00CD", {"00AB", "00CD"}},
      {"a word across the second seam", std::string(32762, '9') + "\r\n1\r\n00AB00CD", {"00AB", "00CD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkArea area;
    area.writeFile("data/fixture.tvk", c.file);
    image.setEntry(kImageEntries, "left");  // every load starts from an empty image
    load(area, "fixture.tvk");
    EXPECT_EQ(entries(1, static_cast<int>(c.words.size())), c.words);
    EXPECT_TRUE(emptyFrom(static_cast<int>(c.words.size()) + 1));
  }
}

TEST(DataFile, WordsPastTheTableAreIgnored) {
  WorkArea area;
  area.writeFile("data/long.tvk", header(4, 1) + countingWords(600, 20));
  load(area, "long.tvk");
  EXPECT_EQ(image.entry(1), "0000");
  EXPECT_EQ(image.entry(kImageEntries), hexWord(kImageEntries - 1));
}

// The screens' chips all fit the image; an entry outside it is refused
// rather than read or written past the table.
TEST(MemoryImage, HoldsEveryScreenChipAndRefusesEntriesOutsideIt) {
  for (const ScreenChipType chipType : kScreenChipTypes)
    for (const Organisation mode : {Organisation::Words8, Organisation::Words16})
      EXPECT_LE(chipGeometry(chipType, mode).lastAddress + 1, kImageEntries) << chipName(chipType);
  MemoryImage fresh;
  fresh.setEntry(kImageEntries, "ABCD");
  EXPECT_EQ(fresh.entry(kImageEntries), "ABCD");
  for (const int n : {0, -1, kImageEntries + 1, 2048}) {
    EXPECT_THROW(fresh.setEntry(n, "1"), std::out_of_range) << n;
    EXPECT_THROW(static_cast<void>(fresh.entry(n)), std::out_of_range) << n;
  }
}

TEST(DataFile, PadWordGivesFourCharacters) {
  EXPECT_EQ(padWord("0"), "0000");
  EXPECT_EQ(padWord("7"), "0007");
  EXPECT_EQ(padWord("AB"), "00AB");
  EXPECT_EQ(padWord("ABC"), "0ABC");
  EXPECT_EQ(padWord("FFFF"), "FFFF");
}

TEST(DataFile, HeaderValueRule) {
  struct Case {
    const char* line;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"0001", 1},  {"1", 1},     {"  2", 2},     {"$2", 2},   {"$a", 10}, {"+3", 3},
      {"-1", -1},   {"00021", 2}, {"1234", 1234}, {"1 ", {}},  {"x1", {}}, {"", {}},
      {"    ", {}}, {"$", {}},    {"+", {}},      {"1\n", {}}, {"$G", {}}, {" 1 x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(headerValue(c.line), c.value);
  }
}

TEST(DataFile, HeaderOfAFile) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::pair<int, int>> header;
  };
  const Case cases[] = {
      {"as saved", header(2, 2) + "00AB", std::pair{2, 2}},
      {"only the first four characters count", "00041234\r\n  1\r\n", std::pair{4, 1}},
      {"no line feed", "0003\r0001", std::pair{3, 1}},
      {"letters on line 1", "abcd\r\n0001\r\n", {}},
      {"empty line 2", "0001\r\n\r\n0000", {}},
      {"no line 2", "0001\r\n", {}},
      {"the file ends on line 1",
       "00\x1A"
       "1\r\n0001\r\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<DataFileHeader> read = dataFileHeader(c.bytes);
    ASSERT_EQ(read.has_value(), c.header.has_value());
    if (read) {
      EXPECT_EQ(std::pair(read->chipType, read->mode), *c.header);
    }
  }
}

// A header names one of the screens' four chip types, numbered 1..4, and mode 1 or 2.
TEST(DataFile, ChipOfAHeader) {
  const std::pair<DataFileHeader, std::optional<DataFileChip>> cases[] = {
      {{1, 1}, DataFileChip{ScreenChipType::k93C46, Organisation::Words8}},
      {{2, 2}, DataFileChip{ScreenChipType::k93C56, Organisation::Words16}},
      {{3, 1}, DataFileChip{ScreenChipType::k93C57, Organisation::Words8}},
      {{4, 2}, DataFileChip{ScreenChipType::k93C66, Organisation::Words16}},
      {{0, 1}, std::nullopt},
      {{5, 1}, std::nullopt},
      {{7, 2}, std::nullopt},  // 93C06 and 93C86 are the batch mode's
      {{4, 0}, std::nullopt},
      {{4, 3}, std::nullopt},
      {{-1, 1}, std::nullopt},
  };
  for (const auto& [header, chip] : cases) {
    SCOPED_TRACE(testing::Message() << header.chipType << " " << header.mode);
    const std::optional<DataFileChip> named = chipOfHeader(header);
    ASSERT_EQ(named.has_value(), chip.has_value());
    if (named) {
      EXPECT_EQ(named->chipType, chip->chipType);
      EXPECT_EQ(named->mode, chip->mode);
    }
  }
}

// No data file of any chip comes near kLargestDataFile bytes: a file longer
// than that has no valid header, whatever its first lines, and is read no
// further than the bound, however its first line ends.
TEST(DataFile, AFileLongerThanAnyDataFileHasNoHeader) {
  WorkArea area;
  const std::string valid = header(1, 1);
  for (const std::size_t size : {kLargestDataFile, kLargestDataFile + 1}) {
    for (const std::string& head : {valid, std::string("0001")}) {
      SCOPED_TRACE(std::to_string(size) + (head == valid ? ", header lines ended" : ", line 1 unended"));
      area.writeFile("data/long.tvk", head + std::string(size - head.size(), '0'));
      DataFileInput input;
      ASSERT_TRUE(input.open(area.path("data/long.tvk")));
      const bool fits = size <= kLargestDataFile;
      EXPECT_EQ(input.header().has_value(), fits && head == valid);
      EXPECT_EQ(input.tooLong(), !fits);
      EXPECT_FALSE(input.failed());
    }
  }
}
