// Words as bytes in both orders, and the byte files of other tools.
#include "batch/byte_files.h"

#include <gtest/gtest.h>

#include "support/program_run.h"

using namespace batch;
using testsupport::WorkArea;

namespace {

struct Layout {
  int dataBits;
  ByteOrder order;
  std::vector<std::uint16_t> words;
  std::vector<std::uint8_t> bytes;
};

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
    EXPECT_EQ(bytesOfWords(layout.words, layout.dataBits, layout.order), layout.bytes);
    EXPECT_EQ(wordsOfBytes(layout.bytes, layout.dataBits, layout.order), layout.words);
  }
}

TEST(ByteFiles, EveryFormatGivesBackTheBytesWritten) {
  WorkArea area;
  for (const auto& [name, format] : {std::pair{"a.bin", ByteFormat::Binary}, std::pair{"a.hex", ByteFormat::IntelHex},
                                     std::pair{"a.srec", ByteFormat::SRecord}}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = countingBytes(512);
    writeByteFile(area.path(name), format, bytes);
    EXPECT_EQ(readByteFile(area.path(name), format, bytes.size()), bytes);
  }
}

TEST(ByteFiles, IntelHexAndSRecordAreTheStandardRecords) {
  WorkArea area;
  const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04};
  writeByteFile(area.path("a.hex"), ByteFormat::IntelHex, bytes);
  EXPECT_EQ(area.readFile("a.hex"), ":020000040000FA\n:0400000001020304F2\n:00000001FF\n");
  writeByteFile(area.path("a.srec"), ByteFormat::SRecord, bytes);
  EXPECT_EQ(area.readFile("a.srec"), "S009000070726F673933D2\nS107000001020304EE\nS5030001FB\nS9030000FC\n");
}

TEST(ByteFiles, FilesThatDoNotHoldBytesFromZeroOnAreRefused) {
  WorkArea area;
  struct Case {
    const char* text;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {":0400000001020304F3\n:00000001FF\n", "checksum"},
      {":0400100001020304E2\n:00000001FF\n", "0x0000"},
      {":020000000102FB\n:02000400030FE8\n:00000001FF\n", "0x0002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    area.writeFile("bad.hex", c.text);
    try {
      readByteFile(area.path("bad.hex"), ByteFormat::IntelHex, 512);
      ADD_FAILURE() << "accepted";
    } catch (const BatchError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
  EXPECT_THROW(readByteFile(area.path("missing.srec"), ByteFormat::SRecord, 512), BatchError);
  EXPECT_THROW(writeByteFile(area.path("no-such-dir/a.hex"), ByteFormat::IntelHex, {1}), BatchError);
}
