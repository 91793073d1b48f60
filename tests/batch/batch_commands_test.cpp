// The batch subcommands of the built program on the simulated adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "ports/sim/datasheet.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"
#include "support/batch_binary_runs.h"
#include "support/program_run.h"
#include "support/sim_session.h"

using namespace testsupport;

namespace {

// One part in one organisation, alone in one socket.
struct PartInSocket {
  Geometry geometry;
  int socket;

  std::string name() const { return geometry.name() + "socket" + std::to_string(socket); }
  std::string simChips() const { return socket == 1 ? geometry.chip() + ",none" : "none," + geometry.chip(); }
  std::vector<std::string> target() const { return with(geometry.target(), {"--socket", std::to_string(socket)}); }
  // The words the simulator's own datasheet gives the part in this organisation.
  std::size_t simulatedWords() const {
    const sim::ChipModel* model = sim::chipModelOfName(geometry.chip());
    return (geometry.org == 16 ? model->x16 : model->x8).wordMask + 1u;
  }
  bool inDataFiles() const { return ScreenChipType::of(geometry.chipType).has_value(); }
  // Whether a chip of the screens answers with the part's address widths in
  // both organisations (the probe names the parts of those widths).
  bool probeKnowsItsWidths() const {
    const sim::ChipModel* model = sim::chipModelOfName(geometry.chip());
    for (const ScreenChipType chipType : kScreenChipTypes)
      if (chipGeometry(chipType, Organisation::Words8).addressBits == model->x8.addressBits &&
          chipGeometry(chipType, Organisation::Words16).addressBits == model->x16.addressBits)
        return true;
    return false;
  }
};

std::vector<PartInSocket> everyPartInEverySocket() {
  std::vector<PartInSocket> cases;
  for (const Geometry& geometry : everyGeometry())
    for (const int socket : {1, 2}) cases.push_back({geometry, socket});
  return cases;
}

class BatchRoundTrip : public ::testing::TestWithParam<PartInSocket> {};

}  // namespace

// write from one format (a different one for each geometry), verify, read
// back into every format; each file holds exactly what a conversion of the
// same words by hand gives, and convert takes every byte format to every
// other. A part of the batch mode alone has no data file: .tvk is refused
// before the chip is touched.
TEST_P(BatchRoundTrip, WriteVerifyAndReadIntoEveryFormat) {
  const PartInSocket part = GetParam();
  const Geometry& geometry = part.geometry;
  const std::vector<std::uint16_t> words = randomWords(geometry);
  ASSERT_EQ(words.size(), part.simulatedWords());
  const std::string highFirst = bytesOf(words, geometry.org);
  const std::string lowFirst = bytesOf(words, geometry.org, true);
  const std::string chipFile = "sim/socket" + std::to_string(part.socket) + ".bin";
  WorkArea area;
  area.writeFile("image.bin", highFirst);
  const auto onChip = [&](const std::vector<std::string>& args) {
    return batchRun(area, with(args, part.target()), {}, {part.simChips()});
  };
  ASSERT_EQ(batchRun(area, {"convert", "image.bin", "image.hex"}).exitCode, 0);
  ASSERT_EQ(batchRun(area, {"convert", "image.bin", "image.srec"}).exitCode, 0);

  std::vector<std::string> sources = {"image.bin", "image.hex", "image.srec"};
  std::vector<std::string> reads = {"read.bin", "read.hex", "read.srec"};
  if (part.inDataFiles()) {
    area.writeFile("image.tvk", dataFileOf(words, geometry));
    sources.push_back("image.tvk");
    reads.push_back("read.tvk");
  }
  const std::string source =
      sources[(static_cast<std::size_t>(chipTypeNumber(geometry.chipType)) * 2 + geometry.org / 8 + part.socket) %
              sources.size()];
  const BinaryRun write = onChip({"write", source});
  ASSERT_EQ(write.exitCode, 0) << write.out << write.err;
  EXPECT_TRUE(mentions(write.out, "socket " + std::to_string(part.socket))) << write.out;
  EXPECT_TRUE(mentions(write.out, std::to_string(words.size()) + " words")) << write.out;
  EXPECT_TRUE(mentions(write.out, "verified")) << write.out;
  EXPECT_EQ(write.err, "");                       // no progress bar when standard error is not a terminal
  EXPECT_EQ(area.readFile(chipFile), highFirst);  // the simulator keeps 16-bit words high byte first
  const BinaryRun verify = onChip({"verify", "image.hex"});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  EXPECT_TRUE(mentions(verify.out, "verified")) << verify.out;

  if (part.probeKnowsItsWidths()) {
    const BinaryRun probe = batchRun(area, {"probe", "--socket", std::to_string(part.socket)}, {}, {part.simChips()});
    EXPECT_EQ(probe.exitCode, 0) << probe.out << probe.err;
    EXPECT_TRUE(mentions(probe.out, geometry.chip())) << probe.out;
  }
  if (!part.inDataFiles()) {
    const std::string refusal = "a .tvk data file holds a 93C46, 93C56, 93C57 or 93C66 only, not a " + geometry.chip() +
                                "; use a .bin, .hex, .srec or .s19 file";
    for (const std::vector<std::string>& args :
         {with({"read", "read.tvk"}, part.target()), with({"write", "image.tvk"}, part.target()),
          with({"convert", "image.bin", "image.tvk"}, geometry.target())}) {
      SCOPED_TRACE(args.front());
      const BinaryRun refused = batchRun(area, args, {}, {part.simChips()});
      EXPECT_EQ(refused.exitCode, 2);
      EXPECT_TRUE(mentions(refused.err, refusal)) << refused.err;
      EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    }
    EXPECT_FALSE(area.exists("read.tvk"));
    EXPECT_FALSE(area.exists("image.tvk"));
    EXPECT_EQ(area.readFile(chipFile), highFirst);
  }

  for (const std::string& file : reads) {
    const BinaryRun read = onChip({"read", file});
    ASSERT_EQ(read.exitCode, 0) << file << read.err;
  }
  EXPECT_EQ(area.readFile("read.bin"), highFirst);
  if (part.inDataFiles()) {
    EXPECT_EQ(area.readFile("read.tvk"), dataFileOf(words, geometry));
  }
  EXPECT_EQ(area.readFile("read.hex"), area.readFile("image.hex"));
  EXPECT_EQ(area.readFile("read.srec"), area.readFile("image.srec"));
  for (const auto& [in, out] : {std::pair{"read.hex", "hex.bin"}, std::pair{"read.srec", "srec.bin"},
                                std::pair{"read.hex", "hex.srec"}, std::pair{"read.srec", "srec.hex"}}) {
    ASSERT_EQ(batchRun(area, {"convert", in, out}).exitCode, 0) << in << " to " << out;
  }
  EXPECT_EQ(area.readFile("hex.bin"), highFirst);
  EXPECT_EQ(area.readFile("srec.bin"), highFirst);
  EXPECT_EQ(area.readFile("hex.srec"), area.readFile("image.srec"));
  EXPECT_EQ(area.readFile("srec.hex"), area.readFile("image.hex"));

  // Low byte first, for reading and for converting.
  ASSERT_EQ(onChip({"read", "--byte-order", "le", "low.bin"}).exitCode, 0);
  EXPECT_EQ(area.readFile("low.bin"), lowFirst);
  if (!part.inDataFiles()) return;
  ASSERT_EQ(batchRun(area, {"convert", "--byte-order", "le", "read.tvk", "low.hex"}).exitCode, 0);
  ASSERT_EQ(batchRun(area, {"convert", "low.hex", "low-again.bin"}).exitCode, 0);
  EXPECT_EQ(area.readFile("low-again.bin"), lowFirst);
  ASSERT_EQ(batchRun(area, {"convert", "read.tvk", "tvk.bin"}).exitCode, 0);
  EXPECT_EQ(area.readFile("tvk.bin"), highFirst);
  ASSERT_EQ(batchRun(area, with({"convert", "--byte-order", "le", "low.bin", "low.tvk"}, geometry.target())).exitCode,
            0);
  EXPECT_EQ(area.readFile("low.tvk"), dataFileOf(words, geometry));
}

INSTANTIATE_TEST_SUITE_P(EveryPart, BatchRoundTrip, ::testing::ValuesIn(everyPartInEverySocket()),
                         [](const auto& test) { return test.param.name(); });

TEST(BatchCommands, AChipThatDoesNotTakeTheImageFailsWithTheFirstAddresses) {
  WorkArea area;
  const Geometry big{ChipType::k93C66, 8};
  area.writeFile("big.bin", bytesOf(randomWords(big), 8));
  // A 93C46 in the socket, written as a 93C66 past the probe: the frames do not fit it.
  const BinaryRun mismatch =
      batchRun(area, {"write", "--force", "--sim-chips", "93C46,none", "--chip", "93C66", "--org", "8", "big.bin"});
  EXPECT_EQ(mismatch.exitCode, 4);
  EXPECT_TRUE(mentions(mismatch.err, "verify failed")) << mismatch.err;
  EXPECT_TRUE(mentions(mismatch.err, "\n  0x0000  expected 0x")) << mismatch.err;
  EXPECT_TRUE(mentions(mismatch.out, "FAILED")) << mismatch.out;
  EXPECT_FALSE(mentions(mismatch.out, "expected")) << "the differences go to standard error alone";
}

TEST(BatchCommands, VerifyListsTheWordsThatDiffer) {
  WorkArea area;
  const Geometry geometry{ChipType::k93C46, 16};
  std::vector<std::uint16_t> words = randomWords(geometry);
  area.writeFile("chip.bin", bytesOf(words, 16));
  ASSERT_EQ(batchRun(area, {"write", "--no-verify", "--chip", "93C46", "--org", "16", "chip.bin"}).exitCode, 0);
  EXPECT_EQ(batchRun(area, {"verify", "--chip", "93C46", "--org", "16", "chip.bin"}).exitCode, 0);

  const std::uint16_t onChip = words[0x21];
  words[0x21] ^= 0x0100;
  area.writeFile("other.bin", bytesOf(words, 16));
  const BinaryRun verify = batchRun(area, {"verify", "--chip", "93C46", "--org", "16", "other.bin"});
  EXPECT_EQ(verify.exitCode, 4);
  char line[64];
  std::snprintf(line, sizeof line, "  0x0021  expected 0x%04X  read 0x%04X\n", words[0x21], onChip);
  EXPECT_TRUE(mentions(verify.err, "verify failed: 1 of 64 words differ")) << verify.err;
  EXPECT_TRUE(mentions(verify.err, line)) << verify.err;
}

TEST(BatchCommands, BlankPassesAfterEraseAndFailsAfterOneWrite) {
  WorkArea area;
  const std::vector<std::string> target{"--sim-chips", "93C56,none", "--chip", "93C56", "--org", "8"};
  const auto run = [&](const char* command) { return batchRun(area, with({command}, target)); };
  area.writeFile("sim/socket1.bin", std::string(256, '\x5A'));
  EXPECT_EQ(run("blank").exitCode, 4);
  EXPECT_EQ(run("erase").exitCode, 0);
  const BinaryRun blank = run("blank");
  EXPECT_EQ(blank.exitCode, 0);
  EXPECT_TRUE(mentions(blank.out, "256 words")) << blank.out;

  {
    SimSession session(simOptions("93C56,none", area.simDir()));
    Microwire& bus = session.adapter();
    ChipInSocket chip{ChipType::k93C56, 1, Organisation::Words8};
    issueEwen(bus, chip);
    issueWrite(bus, chip, 0x9C, 0x7F, 0);
    issueEwds(bus, chip);
  }
  const BinaryRun notBlank = run("blank");
  EXPECT_EQ(notBlank.exitCode, 4);
  EXPECT_TRUE(mentions(notBlank.err, "not blank: 1 of 256 words")) << notBlank.err;
  EXPECT_TRUE(mentions(notBlank.err, "  0x009C  read 0x7F\n")) << notBlank.err;
  EXPECT_TRUE(mentions(notBlank.out, "NOT BLANK")) << notBlank.out;
}

TEST(BatchCommands, BadArgumentsStopBeforeTheChip) {
  WorkArea area;
  const std::string chipBefore(128, '\x33');
  area.writeFile("sim/socket1.bin", chipBefore);
  area.writeFile("short.bin", std::string(100, '\0'));
  area.writeFile("bad.tvk", "x1\r\n0001\r\n" + std::string(128 * 4, '0'));
  area.writeFile("short.tvk", "0001\r\n0001\r\n" + std::string(100 * 4, '0'));
  area.writeFile("wide.tvk", "0001\r\n0001\r\n" + std::string(127 * 4, '0') + "0100");
  area.writeFile("image.txt", "");
  area.writeFile("long.tvk", "0001\r\n0001\r\n" + std::string(129 * 4, '0'));
  area.writeFile("long66.tvk", "0004\r\n0001\r\n" + std::string(600 * 4, '0'));
  area.writeFile("long.bin", std::string(129, '\0'));
  area.writeFile("huge.bin", std::string(2049, '\0'));  // more than the largest chip, a 93C86
  area.writeFile("far.hex", ":01008000AAD5\n:00000001FF\n");
  area.writeFile("nul.tvk", "0001\r\n0001\r\n" +
                                std::string("00\0"
                                            "0",
                                            4) +
                                std::string(127 * 4, '0'));
  area.writeFile("escape.tvk", "0001\r\n0001\r\n\x1b[2J" + std::string(127 * 4, '0'));
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {{"write", "--chip", "93C47", "--org", "8", "short.bin"}, "93C47"},
      {{"write", "--chip", "93C46", "short.bin"}, "does not give the organisation; add --org 8|16"},
      {{"write", "--chip", "93C46", "--org", "8", "short.bin"}, "100 bytes, but a 93C46 with 8-bit words holds 128"},
      {{"write", "bad.tvk"}, "bad.tvk: not a correct data file"},
      {{"write", "short.tvk"}, "100 words, but a 93C46 with 8-bit words holds 128"},
      {{"write", "long.tvk"}, "long.tvk: more than 128 words, but a 93C46 with 8-bit words holds 128"},
      {{"write", "long66.tvk"}, "long66.tvk: more than 512 words, but a 93C66 with 8-bit words holds 512"},
      {{"write", "--chip", "93C46", "--org", "8", "long.bin"}, "long.bin: more than 128 bytes"},
      {{"write", "--chip", "93C46", "--org", "8", "far.hex"},
       "far.hex: holds data up to address 0x0080, more than 128"},
      {{"convert", "huge.bin", "out.hex"}, "huge.bin: more than 2048 bytes"},
      {{"write", "wide.tvk"}, "address 0x007F, 0100, is not a word of 8 bits"},
      {{"write", "--chip", "93C66", "short.tvk"}, "holds a 93C46 with 8-bit words"},
      {{"write", "--chip", "93C46", "--org", "8", "image.txt"}, "unknown file type"},
      {{"write", "--chip", "93C46", "--org", "8", "missing.bin"}, "cannot read missing.bin"},
      {{"erase", "--force", "--org", "8"}, "--force skips the probe that finds the chip; add --chip CHIP"},
      {{"write", "--chip", "auto", "--patch", "far.hex"}, "--patch needs --chip and --org"},
      {{"verify", "--patch", "far.hex"}, "--patch needs --chip and --org"},
      {{"convert", "--chip", "auto", "--org", "8", "short.bin", "out.hex"}, "--chip auto lets the probe find the chip"},
      {{"write", "long.bin"}, "does not name its chip; give --chip and --org"},
      {{"erase", "--chip", "93C46"}, "--org is missing; add --org 8|16"},
      {{"read", "--chip", "--org", "8", "a.bin"}, "--chip needs a value before --org; give --chip CHIP"},
      {{"convert", "-", "out.bin"}, "needs --in-format tvk, bin, hex or srec"},
      {{"convert", "short.bin", "out.xyz"}, "or --out-format must give it"},
      {{"write", "--chip", "93C46", "--org", "8", "a\nb.bin"}, "cannot read 'a'$'\\n''b.bin': No such file"},
      {{"write", "nul.tvk"}, "the word at address 0x0000, '00'$'\\000''0', is not a word of 8 bits"},
      {{"write", "escape.tvk"}, "the word at address 0x0000, $'\\033''[2J', is not a word of 8 bits"},
      {{"write", "a\x1b]0;title\x07.tvk"}, "cannot read 'a'$'\\033'']0;title'$'\\a''.tvk'"},
      {{"read", "--chip", "93C46", "--org", "12", "out.bin"}, "--org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const BinaryRun run = batchRun(area, c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(mentions(run.err, c.reason)) << run.err;
    EXPECT_EQ(run.err.rfind("prog93: " + c.args.front() + ": ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.find_first_of(std::string("\x1b\x07\0", 3)), std::string::npos) << run.err;
  }
  EXPECT_EQ(area.readFile("sim/socket1.bin"), chipBefore);
  EXPECT_FALSE(area.exists("out.bin"));
}

TEST(BatchCommands, ADataFileNamesItsOwnChip) {
  WorkArea area;
  const Geometry geometry{ChipType::k93C66, 16};
  const std::vector<std::uint16_t> words = randomWords(geometry);
  area.writeFile("image.tvk", dataFileOf(words, geometry));
  // The default simulated chips: a 93C46 in socket 1, a 93C66 in socket 2.
  const BinaryRun write = batchRun(area, {"write", "--socket", "2", "image.tvk"});
  EXPECT_EQ(write.exitCode, 0) << write.err;
  EXPECT_TRUE(mentions(write.out, "write 93C66 with 16-bit words, socket 2: 256 of 256 words programmed in "))
      << write.out;
  ASSERT_EQ(batchRun(area, {"read", "--socket", "2", "--chip", "93C66", "--org", "16", "back.bin"}).exitCode, 0);
  EXPECT_EQ(area.readFile("back.bin"), bytesOf(words, 16));
  EXPECT_EQ(batchRun(area, {"verify", "--socket", "2", "image.tvk"}).exitCode, 0);
}

TEST(BatchCommands, AProgressBarOnlyOnATerminal) {
  WorkArea area;
  const std::string shown =
      standardErrorOnTerminal(area.root(), {"blank", "--chip", "93C46", "--org", "8", "--sim-dir", "sim"});
  EXPECT_TRUE(mentions(shown, "\rblank [" + std::string(40, '#') + "] 128/128")) << shown;
  EXPECT_TRUE(mentions(shown, "\r\033[K")) << "the bar's line is cleared at the end";
  const BinaryRun plain = batchRun(area, {"blank", "--chip", "93C46", "--org", "8"});
  EXPECT_EQ(plain.err, "");
  EXPECT_FALSE(mentions(plain.out, "\033")) << plain.out;
}

TEST(BatchCommands, HelpDescribesEverySubcommand) {
  WorkArea area;
  const BinaryRun help = runBinaryRaw(area.root(), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"read", "write", "verify", "erase", "blank", "convert"})
    EXPECT_TRUE(mentions(help.out, std::string("prog93 ") + command)) << command;
  const BinaryRun write = runBinaryRaw(area.root(), {"write", "--help"});
  EXPECT_EQ(write.exitCode, 0);
  for (const char* option :
       {"--chip", "--org", "--socket", "--no-verify", "--byte-order", "--port", "--sim-fault", "--trace", ".srec"})
    EXPECT_TRUE(mentions(write.out, option)) << option;
}
