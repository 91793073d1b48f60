// Words as bytes in both orders, and the byte files of other tools.
#include "batch/byte_files.h"

#include <gtest/gtest.h>

#include "batch/image_files.h"

#include "support/batch_binary_runs.h"
#include "support/program_run.h"

using namespace batch;
using namespace testsupport;

namespace {

// Pairs words with the bytes that stand for them, so one row checks the conversion in both
// directions. With 8 data bits a word takes one byte, so rows that differ just in order must give
// the same bytes.
struct Layout {
  int dataBits;
  ByteOrder order;
  std::vector<std::uint16_t> words;
  std::vector<std::uint8_t> bytes;
};

// Because 7 is odd, 256 neighbouring bytes are all different (3, 10, 17 and so on, with index 37
// giving 262, cut to 6), so a shifted or swapped byte shows up. The pattern starts again at index
// 256.
std::vector<std::uint8_t> countingBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

}  // namespace

TEST(ByteFiles, WordsBecomeBytesInTheChosenOrderAndBack) {
  const std::vector<Layout> layouts = {
      {16, ByteOrder::HighFirst, {0x1234, 0x00AB}, {0x12, 0x34, 0x00, 0xAB}},
      {16, ByteOrder::LowFirst, {0x1234, 0x00AB}, {0x34, 0x12, 0xAB, 0x00}},
      {8, ByteOrder::HighFirst, {0x07, 0xFF}, {0x07, 0xFF}},
      {8, ByteOrder::LowFirst, {0x07, 0xFF}, {0x07, 0xFF}},
  };
  for (const Layout& layout : layouts) {
    // The word 0x00AB is there for its zero half: it must come out as 00 AB or AB 00, not be
    // shortened to one byte.
    EXPECT_EQ(bytesOfWords(layout.words, layout.dataBits, layout.order), layout.bytes);
    EXPECT_EQ(wordsOfBytes(layout.bytes, layout.dataBits, layout.order), layout.words);
  }
}

TEST(ByteFiles, EveryFormatGivesBackTheBytesWritten) {
  WorkArea area;
  for (const FileFormat& format : fileFormats()) {
    // A format without a byte codec has nothing to test here, and the pointer is dereferenced
    // below.
    if (!format.bytes) continue;
    SCOPED_TRACE(format.name);
    // The extension is stored without its dot, and the first one listed stands for the format.
    const std::string name = "a." + std::string(format.extensions[0]);
    const std::vector<std::uint8_t> bytes = countingBytes(512);
    writeByteFile(area.path(name), *format.bytes, bytes);
    EXPECT_EQ(readByteFile(area.path(name), *format.bytes, bytes.size()), bytes);
  }
}

TEST(ByteFiles, IntelHexAndSRecordAreTheStandardRecords) {
  WorkArea area;
  const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04};
  writeByteFile(area.path("a.hex"), kIntelHexCodec, bytes);
  // The Intel HEX checksum makes the record's bytes add up to zero: 04+01+02+03+04 is 0E, so it is
  // F2. The S-record checksum is the complement of the sum: 07+01+02+03+04 is 11, so it is EE. Its
  // length byte 07 counts two address bytes, four data bytes and the checksum.
  EXPECT_EQ(area.readFile("a.hex"), ":020000040000FA\n:0400000001020304F2\n:00000001FF\n");
  writeByteFile(area.path("a.srec"), kSRecordCodec, bytes);
  EXPECT_EQ(area.readFile("a.srec"), "S009000070726F673933D2\nS107000001020304EE\nS5030001FB\nS9030000FC\n");
}

TEST(ByteFiles, FilesThatDoNotHoldBytesFromZeroOnAreRefused) {
  WorkArea area;
  struct Case {
    const char* text;
    const char* reason;
  };
  // The first record's checksum should be F2. The other two files have correct checksums, so each
  // can fail for its addresses alone: one starts at 0x0010, the other leaves a gap at 0x0002 and
  // 0x0003.
  const std::vector<Case> cases = {
      {":0400000001020304F3\n:00000001FF\n", "checksum"},
      {":0400100001020304E2\n:00000001FF\n", "0x0000"},
      {":020000000102FB\n:02000400030FE8\n:00000001FF\n", "0x0002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    area.writeFile("bad.hex", c.text);
    try {
      readByteFile(area.path("bad.hex"), kIntelHexCodec, 512);
      // Reached when nothing was thrown; without it an accepted file would pass the test
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const BatchError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
  // Failures of the file system must arrive as the same BatchError as bad contents.
  EXPECT_THROW(readByteFile(area.path("missing.srec"), kSRecordCodec, 512), BatchError);
  EXPECT_THROW(writeByteFile(area.path("no-such-dir/a.hex"), kIntelHexCodec, {1}), BatchError);
}

// A line that is not a record of the file's format would be skipped by the
// record reader, and its data lost without a word. Every command that reads
// the file refuses it, in one line that names the line and shows what it
// holds, before the chip is touched.
TEST(ByteFiles, ALineThatIsNoRecordIsRefusedByEveryCommand) {
  struct Case {
    const char* file;
    // A std::string, because one of the texts holds a zero byte, at which a plain C string would
    // end. That row also passes its length, 30, for the same reason.
    std::string text;
    const char* message;
  };
  // The records themselves have correct checksums, so a refusal can come just from the stray
  // character, the missing start mark or the record after the end.
  const std::vector<Case> cases = {
      {"p.hex", ":020010000102EB\n020020000304D7\n:00000001FF\n",
       "p.hex: not a correct Intel HEX file: line 2, 020020000304D7, is not a record (each starts with ':')"},
      {"p.hex", ":020010000102EB\r\n :020020000304D7\r\n:00000001FF\r\n",
       "p.hex: not a correct Intel HEX file: line 2, ' :020020000304D7', is not a record (each starts with ':')"},
      {"p.hex", std::string(":020010000102EB\n\0\n:00000001FF\n", 30),
       "p.hex: not a correct Intel HEX file: line 2, $'\\000', is not a record (each starts with ':')"},
      {"p.hex", "\xEF\xBB\xBF:020010000102EB\n:00000001FF\n",
       "p.hex: not a correct Intel HEX file: line 1 begins with a byte-order mark (EF BB BF), which no record holds; "
       "save the file without it"},
      {"p.hex", ":020010000102EB\n:00000001FF\n:020020000304D7\n",
       "p.hex: not a correct Intel HEX file: line 3, :020020000304D7, comes after its end-of-file record"},
      {"p.srec", "S10500100102E7\ns10500200304D3\nS9030000FC\n",
       "p.srec: not a correct S-record file: line 2, s10500200304D3, is not a record (each starts with 'S')"},
      {"p.srec", "\tS10500100102E7\nS9030000FC\n",
       "p.srec: not a correct S-record file: line 1, $'\\t''S10500100102E7', is not a record (each starts with 'S')"},
      {"p.srec", "S10500100102E7\nS9030000FC\nS10500200304D3\n",
       "p.srec: not a correct S-record file: line 3, S10500200304D3, comes after its termination record (S7, S8 or "
       "S9)"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"write", "--chip", "93C46", "--org", "8", "--patch"},
      {"write", "--chip", "93C46", "--org", "8"},
      {"write", "--chip", "auto", "--org", "8"},
      {"verify", "--chip", "93C46", "--org", "8", "--patch"},
      {"verify"},
      {"convert", "--chip", "93C46", "--org", "8"},
      {"convert"},
  };
  WorkArea area;
  const SimAdapter sim{"93C46,none"};
  area.writeFile("image.bin", std::string(128, '\x5A'));
  // Fills the whole chip, 128 words of 8 bits, with a known value. It must succeed, since the
  // loops below compare the chip with this state.
  ASSERT_EQ(batchRun(area, {"write", "--chip", "93C46", "--org", "8", "image.bin"}, {}, sim).exitCode, 0);
  // One snapshot serves all runs: as no command may change the chip, the work area can be shared
  // between them.
  const std::string chip = area.readFile("sim/socket1.bin");
  for (const Case& c : cases) {
    area.writeFile(c.file, c.text);
    for (const std::vector<std::string>& command : commands) {
      // Only convert takes a second file name, its output, which must not exist after the refusal.
      const std::vector<std::string> args =
          command.front() == "convert" ? with(command, {c.file, "out.bin"}) : with(command, {c.file});
      SCOPED_TRACE(testing::PrintToString(args));
      const BinaryRun run = batchRun(area, args, {}, sim);
      EXPECT_EQ(run.exitCode, 2);
      // Comparing the whole error text also proves that nothing else was printed, such as a second
      // line.
      EXPECT_EQ(run.err, "prog93: " + command.front() + ": " + c.message + "\n");
      EXPECT_EQ(area.readFile("sim/socket1.bin"), chip);
      EXPECT_FALSE(area.exists("out.bin"));
    }
  }
}

// Line ends of LF or CR LF, the last line with or without one, and empty
// lines between and after the records are all a file of records may have.
TEST(ByteFiles, LineEndsAndEmptyLinesAreTakenAsTheyCome) {
  const std::vector<std::pair<const char*, const char*>> files = {
      {"p.hex", ":020010000102EB\n:00000001FF"},
      {"p.hex", ":020010000102EB\r\n\r\n:00000001FF\r\n\r\n"},
      {"p.srec", "S10500100102E7\n\nS9030000FC\n\n"},
      {"p.srec", "S10500100102E7\r\nS9030000FC\r\n"},
  };
  for (const auto& [file, text] : files) {
    SCOPED_TRACE(text);
    // A new work area for each text keeps the bytes written by one pass from satisfying the check
    // of the next.
    WorkArea area;
    area.writeFile(file, text);
    const BinaryRun run =
        batchRun(area, {"write", "--chip", "93C46", "--org", "8", "--patch", file}, {}, SimAdapter{"93C46,none"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Each text holds one data record, 01 02 at address 0x0010. With 8-bit words the address is
    // also the offset in the chip file.
    EXPECT_EQ(area.readFile("sim/socket1.bin").substr(0x10, 2), "\x01\x02");
  }
}
