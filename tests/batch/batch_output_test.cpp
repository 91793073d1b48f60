// The batch subcommands' files and reports through the built program:
// standard input and output, --format, --quiet, --json, list, copy, --patch.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/image_files.h"
#include "support/batch_binary_runs.h"
#include "support/program_run.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> k93C46x8{"--chip", "93C46", "--org", "8"};

// A chip of the sim directory filled with a pattern that no test writes.
std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
  return bytes;
}

}  // namespace

TEST(BatchOutput, StandardInputAndOutputCarryOnlyTheData) {
  WorkArea area;
  const Geometry geometry{ChipType::k93C46, 8};
  const std::string image = bytesOf(randomWords(geometry), 8);

  const BinaryRun write = batchRun(area, with({"write", "--format", "BIN", "-"}, k93C46x8), image);
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_TRUE(mentions(write.out, "write 93C46 with 8-bit words, socket 1: ")) << write.out;
  EXPECT_TRUE(mentions(write.out, " of 128 words programmed in ")) << write.out;

  const BinaryRun read = batchRun(area, with({"read", "--format", "bin", "-"}, k93C46x8));
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out, image) << "standard output holds the chip's bytes and nothing else";
  EXPECT_TRUE(mentions(read.err, "read 93C46 with 8-bit words, socket 1: 128 words in ")) << read.err;
  EXPECT_TRUE(mentions(read.err, "to standard output")) << read.err;

  // A data file through both streams of convert, and back into bytes.
  const BinaryRun toDataFile =
      batchRun(area, with({"convert", "--in-format", "bin", "--out-format", "TVK", "-", "-"}, k93C46x8), image);
  ASSERT_EQ(toDataFile.exitCode, 0) << toDataFile.err;
  EXPECT_EQ(toDataFile.out, dataFileOf(randomWords(geometry), geometry));
  EXPECT_TRUE(mentions(toDataFile.err, "convert - to -: 128 words")) << toDataFile.err;
  const BinaryRun toHex =
      batchRun(area, {"convert", "--in-format", "tvk", "--out-format", "hex", "-", "-"}, toDataFile.out);
  ASSERT_EQ(toHex.exitCode, 0) << toHex.err;
  area.writeFile("back.hex", toHex.out);
  ASSERT_EQ(batchRun(area, {"convert", "back.hex", "back.bin"}).exitCode, 0);
  EXPECT_EQ(area.readFile("back.bin"), image);
}

// Each format of the table, by its extension and by --format, through every
// command that reads or writes a file.
TEST(BatchOutput, EveryFormatCarriesTheChipThroughEachCommand) {
  WorkArea area;
  const Geometry geometry{ChipType::k93C46, 16};
  const std::string image = bytesOf(randomWords(geometry), 16);
  area.writeFile("chip.bin", image);
  const std::vector<std::string> target = with(geometry.target(), {"--sim-chips", geometry.simChips()});
  ASSERT_EQ(batchRun(area, with({"write", "chip.bin"}, target)).exitCode, 0);
  for (const batch::FileFormat& format : batch::fileFormats()) {
    const std::string name = "copy." + std::string(format.extensions[0]);
    SCOPED_TRACE(name);
    const BinaryRun read = batchRun(area, with({"read", name}, target));
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(batchRun(area, with({"verify", name}, target)).exitCode, 0);
    EXPECT_EQ(batchRun(area, with({"write", name}, target)).exitCode, 0);
    const BinaryRun convert =
        batchRun(area, with({"convert", "--in-format", std::string(format.name), "--out-format", "bin", name, "-"},
                            geometry.target()));
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    EXPECT_EQ(convert.out, image);
  }
}

TEST(BatchOutput, FormatOverridesTheExtensionAndIsRequiredForAStream) {
  WorkArea area;
  const Geometry geometry{ChipType::k93C56, 16};
  const std::string image = bytesOf(randomWords(geometry), 16);
  area.writeFile("image.dat", image);
  const std::vector<std::string> target{"--chip", "93c56", "--org", "16", "--sim-chips", "93c56,none"};

  EXPECT_EQ(batchRun(area, with({"write", "--no-verify", "--format", "Bin", "image.dat"}, target)).exitCode, 0);
  // A .bin name holding Intel HEX text, read as what --format says.
  ASSERT_EQ(batchRun(area, with({"read", "--format", "hex", "really-hex.bin"}, target)).exitCode, 0);
  ASSERT_EQ(batchRun(area, {"convert", "--in-format", "hex", "really-hex.bin", "again.bin"}).exitCode, 0);
  EXPECT_EQ(area.readFile("again.bin"), image);

  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  area.writeFile("folder.bin/inside", "");
  const std::vector<Case> cases = {
      {with({"read", "-"}, target), "read: - (standard input or output) needs --format tvk, bin, hex or srec"},
      {with({"write", "-"}, target), "write: - (standard input or output) needs --format"},
      {{"convert", "--in-format", "bin", "-", "-"}, "convert: - (standard input or output) needs --out-format"},
      {with({"read", "--format", "bn", "x.bin"}, target),
       "--format bn is not a file format; give tvk, bin, hex or srec"},
      {with({"read", "sim"}, target), "read: sim is a directory; name a file"},
      {with({"write", "folder.bin"}, target), "write: folder.bin is a directory; name a file"},
      {{"convert", "again.bin", "sim"}, "convert: sim is a directory; name a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const BinaryRun run = batchRun(area, c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(mentions(run.err, c.reason)) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// A byte file is written as every output file is: an existing read-only one
// is refused and stays as it was (even for the superuser), a symbolic link is
// written through to the file it names, and the file keeps its permission bits.
TEST(BatchOutput, ByteFilesFollowTheOutputFileRules) {
  struct Case {
    const char* what;
    bool throughLink;  // the output name is a symbolic link to elsewhere/
    fs::perms mode;    // of the existing file
    bool refused;
  };
  const Case cases[] = {
      {"read-only", false, fs::perms(0444), true},
      {"own permission bits", false, fs::perms(0640), false},
      {"symbolic link", true, fs::perms(0600), false},
  };
  for (const std::string file : {"out.bin", "out.hex", "out.srec"}) {
    WorkArea area;
    area.writeFile("sim/socket1.bin", patternBytes(128));
    const std::string fresh = "fresh" + fs::path(file).extension().string();
    ASSERT_EQ(batchRun(area, with({"read", fresh}, k93C46x8)).exitCode, 0);
    const std::string written = area.readFile(fresh);
    for (const Case& c : cases) {
      SCOPED_TRACE(file + " " + c.what);
      const std::string held = c.throughLink ? "elsewhere/" + file : file;
      fs::remove(area.path(file));
      area.writeFile(held, "old");
      fs::permissions(area.path(held), c.mode);
      if (c.throughLink) fs::create_symlink(area.path(held), area.path(file));

      const BinaryRun run = batchRun(area, with({"read", file}, k93C46x8));
      if (c.refused) {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "prog93: read: cannot write " + file + ": Permission denied\n");
        EXPECT_EQ(area.readFile(held), "old");
      } else {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(area.readFile(held), written);
      }
      EXPECT_EQ(fs::status(area.path(held)).permissions(), c.mode);
      EXPECT_EQ(fs::is_symlink(area.path(file)), c.throughLink);
    }
  }
}

TEST(BatchOutput, QuietDropsTheSummaryAndTheBarButNotTheDifferences) {
  WorkArea area;
  area.writeFile("sim/socket1.bin", std::string(128, '\x00'));
  const BinaryRun blank = batchRun(area, with({"blank", "--quiet"}, k93C46x8));
  EXPECT_EQ(blank.exitCode, 4);
  EXPECT_EQ(blank.out, "");
  EXPECT_TRUE(mentions(blank.err, "not blank: 128 of 128 words")) << blank.err;
  EXPECT_EQ(standardErrorOnTerminal(area.root(), with({"read", "--quiet", "--sim-dir", "sim", "r.bin"}, k93C46x8)), "");
  EXPECT_EQ(area.readFile("r.bin"), std::string(128, '\x00'));
}

TEST(BatchOutput, JsonReportsOneObjectPerCommand) {
  WorkArea area;
  const Geometry geometry{ChipType::k93C46, 16};
  std::vector<std::uint16_t> words = randomWords(geometry);
  area.writeFile("chip.bin", bytesOf(words, 16));
  const std::vector<std::string> target{"--chip", "93C46", "--org", "16"};

  const BinaryRun write = batchRun(area, with({"write", "--json", "chip.bin"}, target));
  ASSERT_EQ(write.exitCode, 0) << write.err;
  const nlohmann::json written = nlohmann::json::parse(write.out);
  EXPECT_EQ(written["command"], "write");
  EXPECT_EQ(written["chip"], "93C46");
  EXPECT_EQ(written["organisation"], 16);
  EXPECT_EQ(written["socket"], 1);
  EXPECT_EQ(written["words"], 64);
  EXPECT_EQ(written["words_programmed"], 64);
  EXPECT_GE(written["seconds"].get<double>(), 0.0);
  EXPECT_EQ(written["result"], "verified");
  EXPECT_EQ(written["differences"], nlohmann::json::array());

  words[3] ^= 0x8000;
  words[40] ^= 0x0001;
  area.writeFile("other.bin", bytesOf(words, 16));
  const BinaryRun verify = batchRun(area, with({"verify", "--json", "other.bin"}, target));
  EXPECT_EQ(verify.exitCode, 4);
  EXPECT_EQ(std::count(verify.out.begin(), verify.out.end(), '\n'), 1) << verify.out;
  const nlohmann::json checked = nlohmann::json::parse(verify.out);
  EXPECT_EQ(checked["result"], "failed");
  EXPECT_EQ(checked["words_programmed"], 0);
  EXPECT_EQ(checked["differing"], 2);
  ASSERT_EQ(checked["differences"].size(), 2u);
  EXPECT_EQ(checked["differences"][0]["address"], 3);
  EXPECT_EQ(checked["differences"][0]["expected"], words[3]);
  EXPECT_EQ(checked["differences"][0]["read"], words[3] ^ 0x8000);
  EXPECT_EQ(checked["differences"][1]["address"], 40);
  EXPECT_TRUE(mentions(verify.err, "verify failed: 2 of 64 words differ")) << verify.err;

  // With the data on standard output the object goes to standard error.
  const BinaryRun read = batchRun(area, with({"read", "--json", "--format", "bin", "-"}, target));
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out, area.readFile("chip.bin"));
  EXPECT_EQ(nlohmann::json::parse(read.err)["command"], "read");
}

// A file name that is not UTF-8 cannot stop a report: every command's JSON
// names the file with U+FFFD for each such byte, after work that is done
// whole (the trace is written, the exit code is the work's).
TEST(BatchOutput, JsonCarriesAFileNameThatIsNotUtf8) {
  WorkArea area;
  const std::string name = "\xff\xfe.bin";
  const std::string shown = "\xef\xbf\xbd\xef\xbf\xbd.bin";
  area.writeFile(name, patternBytes(128));
  struct Case {
    std::vector<std::string> args;
    const char* field;
  };
  const std::vector<Case> cases = {
      {with({"write", "--json", "--settle-ms", "0", "--trace", "trace.vcd", name}, k93C46x8), "file"},
      {with({"verify", "--json", "--trace", "trace.vcd", name}, k93C46x8), "file"},
      {with({"read", "--json", "--trace", "trace.vcd", "\xff-read.bin"}, k93C46x8), "file"},
      {with({"convert", "--json", name, "\xff.hex"}, k93C46x8), "in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const BinaryRun run = batchRun(area, c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_TRUE(report[c.field].get<std::string>().starts_with("\xef\xbf\xbd")) << run.out;
    if (c.args.front() == "write") {
      EXPECT_EQ(report["file"], shown);
    }
    if (c.args.front() != "convert") {
      EXPECT_TRUE(area.readFile("trace.vcd").ends_with("\n")) << "the trace is whole";
    }
  }
  EXPECT_EQ(area.readFile("\xff-read.bin"), patternBytes(128));
}

// Output that the command exists to produce and that cannot be written is
// exit 2 with one line naming it: the data on a closed standard output, a
// summary line on a full disk. The work's file is written all the same.
TEST(BatchOutput, OutputThatCannotBeWrittenIsExitTwo) {
  struct Case {
    std::vector<std::string> args;
    Stream out;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {with({"read", "--format", "hex", "-"}, k93C46x8), Stream::Closed, "cannot write standard output: "},
      {with({"read", "--format", "bin", "-"}, k93C46x8), Stream::Full, "cannot write standard output: "},
      {with({"read", "out.bin"}, k93C46x8), Stream::Full,
       "cannot write the summary to standard output: No space left on device"},
      {with({"read", "--json", "out.bin"}, k93C46x8), Stream::Closed, "cannot write the summary to standard output: "},
      {with({"convert", "in.bin", "out.hex"}, k93C46x8), Stream::Full,
       "cannot write the summary to standard output: No space left on device"},
      {{"list"}, Stream::Full, "cannot write standard output: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back() + (c.out == Stream::Full ? " on a full disk" : " closed"));
    WorkArea area;
    area.writeFile("sim/socket1.bin", patternBytes(128));
    area.writeFile("in.bin", patternBytes(128));
    const BinaryRun run =
        runBinaryRaw(area.root(), batchArgs(c.args), {}, {}, {Stream::Empty, c.out, Stream::Captured});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.starts_with("prog93: " + c.args.front() + ": ")) << run.err;
    EXPECT_TRUE(mentions(run.err, c.reason)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    if (c.args.back() == "out.bin") {
      EXPECT_EQ(area.readFile("out.bin"), patternBytes(128));
    }
  }
  // Nothing to write, nothing that fails.
  WorkArea area;
  const BinaryRun quiet = runBinaryRaw(area.root(), batchArgs(with({"read", "--quiet", "out.bin"}, k93C46x8)), {}, {},
                                       {Stream::Empty, Stream::Full, Stream::Captured});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
}

// With --json every failure of a subcommand is also one JSON object where
// the summary would go (standard output unless the data goes there): bad
// arguments, a file that cannot be read, a port that cannot be opened, no
// chip, the wrong chip; standard error keeps its line, whose reason the
// object carries.
TEST(BatchOutput, JsonTellsEveryFailureAsAnObject) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"an unknown option", with({"read", "--json", "--bogus", "out.bin"}, k93C46x8), 2},
      {"a missing --org", {"read", "--json", "--chip", "93C46", "out.bin"}, 2},
      {"a file that is not there", with({"verify", "--json", "missing.bin"}, k93C46x8), 2},
      {"a file that does not fit", with({"convert", "--json", "short.bin", "out.hex"}, k93C46x8), 2},
      {"a port that cannot be opened",
       with({"read", "--json", "--port", "ppdev:/dev/no-such-port", "out.bin"}, k93C46x8), 2},
      {"no chip", with({"blank", "--json", "--sim-chips", "none,none"}, k93C46x8), 5},
      {"no chip to find", {"read", "--json", "--chip", "auto", "--sim-chips", "none,none", "out.bin"}, 5},
      {"another chip", {"erase", "--json", "--chip", "93C66", "--org", "8", "--sim-chips", "93C46,none"}, 5},
      {"a port that cannot be opened for data to standard output",
       with({"read", "--json", "--port", "ppdev:/dev/no-such-port", "--format", "bin", "-"}, k93C46x8), 2},
      {"no chip for data to standard output",
       with({"read", "--json", "--sim-chips", "none,none", "--format", "bin", "-"}, k93C46x8), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkArea area;
    area.writeFile("short.bin", std::string(100, 'x'));
    const BinaryRun run = runBinaryRaw(area.root(), batchArgs(c.args));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::string command = c.args.front();
    ASSERT_TRUE(run.err.starts_with("prog93: " + command + ": ")) << run.err;
    const bool dataOnStandardOutput = std::ranges::find(c.args, "-") != c.args.end();
    const std::string errorLine = run.err.substr(0, run.err.find('\n') + 1);
    const std::string object = dataOnStandardOutput ? run.err.substr(errorLine.size()) : run.out;
    EXPECT_EQ(dataOnStandardOutput ? run.out : run.err.substr(errorLine.size()), "");
    ASSERT_EQ(std::count(object.begin(), object.end(), '\n'), 1) << object;
    const nlohmann::json report = nlohmann::json::parse(object);
    EXPECT_EQ(report["command"], command);
    EXPECT_EQ(report["result"], "error");
    EXPECT_EQ(report["exit_code"], c.exitCode);
    const std::string message = report["message"];
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(mentions(errorLine, ": " + message)) << errorLine << message;
    EXPECT_FALSE(area.exists("out.bin"));
    EXPECT_FALSE(area.exists("out.hex"));
  }
}

namespace {

// The parts a maker sells of each geometry. Microchip's 93AA, 93LC and 93C
// with suffix A have 8-bit words only, with B 16-bit words only, with C an ORG
// pin; Atmel's AT93C (and AT93C86A), ST's M93C and Catalyst's CAT93C have an
// ORG pin; National's NM93C06 has 16-bit words only. Of the 93C57 only
// Catalyst's is known, of the 93C06 ST's and National's.
struct KnownPart {
  std::string name;
  std::string geometry;
  int fixedOrg;  // 0: the ORG pin chooses
};

struct SizeMakers {
  std::string size;
  std::vector<std::string> withOrgPin;  // maker prefixes
  bool microchipSuffixes;
};

std::vector<KnownPart> knownParts() {
  const std::vector<SizeMakers> sizes = {
      {"06", {"M93C"}, false},
      {"46", {"AT93C", "M93C", "CAT93C"}, true},
      {"56", {"AT93C", "M93C", "CAT93C"}, true},
      {"57", {"CAT93C"}, false},
      {"66", {"AT93C", "M93C", "CAT93C"}, true},
      {"76", {"M93C", "CAT93C"}, true},
      {"86", {"AT93C", "M93C", "CAT93C"}, true},
  };
  std::vector<KnownPart> parts;
  for (const SizeMakers& size : sizes) parts.push_back({"93C" + size.size, "93C" + size.size, 0});
  for (const SizeMakers& size : sizes) {
    const std::string geometry = "93C" + size.size;
    for (const std::string& maker : size.withOrgPin) parts.push_back({maker + size.size, geometry, 0});
    if (!size.microchipSuffixes) continue;
    for (const std::string family : {"93AA", "93LC", "93C"}) {
      parts.push_back({family + size.size + "A", geometry, 8});
      parts.push_back({family + size.size + "B", geometry, 16});
      parts.push_back({family + size.size + "C", geometry, 0});
    }
  }
  parts.push_back({"NM93C06", "93C06", 16});
  parts.push_back({"AT93C86A", "93C86", 0});
  return parts;
}

}  // namespace

TEST(BatchOutput, ListShowsEveryPartAndChipTakesEachInAnyCase) {
  WorkArea area;
  const BinaryRun list = batchRun(area, {"list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_TRUE(mentions(list.out, "93LC46B    93C46    16 only            64\n")) << list.out;
  EXPECT_TRUE(mentions(list.out, "93AA66A    93C66    8 only             512\n")) << list.out;
  EXPECT_TRUE(mentions(list.out, "CAT93C57   93C57    8 or 16 (ORG pin)  256 or 128\n")) << list.out;
  const nlohmann::json json = nlohmann::json::parse(batchRun(area, {"list", "--json"}).out);
  const std::vector<KnownPart> parts = knownParts();
  EXPECT_EQ(json["chips"].size(), parts.size());
  std::map<std::string, nlohmann::json> listedByName;
  for (const nlohmann::json& chip : json["chips"]) listedByName[chip["name"]] = chip;

  for (const KnownPart& part : parts) {
    SCOPED_TRACE(part.name);
    EXPECT_TRUE(mentions(list.out, "\n" + part.name + " ")) << "listed";
    ASSERT_TRUE(listedByName.contains(part.name)) << "in the JSON list";
    const nlohmann::json& listed = listedByName[part.name];
    EXPECT_EQ(listed["geometry"], part.geometry);
    const std::vector<int> organisations =
        part.fixedOrg == 0 ? std::vector<int>{8, 16} : std::vector<int>{part.fixedOrg};
    EXPECT_EQ(listed["organisations"].get<std::vector<int>>(), organisations);
    std::string lower = part.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::remove(area.path("sim/socket1.bin"));  // an erased chip of the part's size
    std::vector<std::string> args{"blank", "--chip", lower, "--sim-chips", part.geometry + ",none"};
    if (part.fixedOrg == 0) args.insert(args.end(), {"--org", "16"});
    const BinaryRun blank = batchRun(area, args);
    EXPECT_EQ(blank.exitCode, 0) << blank.err;
    const int org = part.fixedOrg == 0 ? 16 : part.fixedOrg;
    EXPECT_TRUE(mentions(blank.out, "blank " + part.geometry + " with " + std::to_string(org) + "-bit words"))
        << blank.out;
    if (part.fixedOrg != 0) {
      const std::string other = part.fixedOrg == 8 ? "16" : "8";
      const BinaryRun refused = batchRun(area, {"blank", "--chip", lower, "--org", other});
      EXPECT_EQ(refused.exitCode, 2);
      EXPECT_TRUE(mentions(refused.err, "--chip " + lower + " has " + std::to_string(part.fixedOrg) +
                                            "-bit words only; leave out --org or give --org " +
                                            std::to_string(part.fixedOrg)))
          << refused.err;
    }
  }
}

TEST(BatchOutput, CopyTakesTheBytesBothChipsHoldAndVerifies) {
  WorkArea area;
  const std::string source = patternBytes(128);
  const std::string targetBefore(512, '\x11');
  area.writeFile("sim/socket1.bin", source);
  area.writeFile("sim/socket2.bin", targetBefore);

  // A 93C46 in 8-bit words into a 93C66 in 16-bit words: the same bytes at
  // the same byte addresses, the rest of the larger chip kept.
  const BinaryRun copy =
      batchRun(area, with({"copy", "--from", "1", "--to", "2", "--to-chip", "93c66", "--to-org", "16"}, k93C46x8));
  ASSERT_EQ(copy.exitCode, 0) << copy.err;
  EXPECT_TRUE(mentions(copy.out,
                       "copy 93C46 with 8-bit words, socket 1 to 93C66 with 16-bit words, socket 2: 64 of 64 words "
                       "programmed in "))
      << copy.out;
  EXPECT_TRUE(mentions(copy.out, ", verified\n")) << copy.out;
  EXPECT_EQ(area.readFile("sim/socket2.bin"), source + targetBefore.substr(128));
  EXPECT_EQ(area.readFile("sim/socket1.bin"), source) << "the source is only read";

  // A blank small chip onto a larger one: bringing every word of the larger
  // chip to all ones would take ERAL, which the copy must not send, as it
  // would erase the words beyond the copy too.
  area.writeFile("sim/socket1.bin", std::string(128, '\xFF'));
  area.writeFile("sim/socket2.bin", targetBefore);
  const BinaryRun blank = batchRun(area, with({"copy", "--from", "1", "--to", "2", "--to-chip", "93C66"}, k93C46x8));
  ASSERT_EQ(blank.exitCode, 0) << blank.err;
  EXPECT_TRUE(mentions(blank.out, ": 128 of 128 words programmed in ")) << blank.out;
  EXPECT_EQ(area.readFile("sim/socket2.bin"), std::string(128, '\xFF') + targetBefore.substr(128));

  // The larger chip back into the smaller one: as much as it holds, with a warning.
  area.writeFile("sim/socket2.bin", patternBytes(512));
  area.writeFile("sim/socket1.bin", std::string(128, '\0'));
  const BinaryRun back = batchRun(
      area, {"copy", "--from", "2", "--to", "1", "--chip", "93C66", "--org", "8", "--to-chip", "93LC46A", "--json"});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_TRUE(mentions(back.err,
                       "warning: the 93C46 with 8-bit words holds 128 bytes, the 93C66 with 8-bit words "
                       "512; only the first 128 bytes are copied"))
      << back.err;
  const nlohmann::json report = nlohmann::json::parse(back.out);
  EXPECT_EQ(report["to_chip"], "93C46");
  EXPECT_EQ(report["to_socket"], 1);
  EXPECT_EQ(report["words_programmed"], 128);
  EXPECT_EQ(area.readFile("sim/socket1.bin"), patternBytes(512).substr(0, 128));

  // Both sockets are probed first: a target chip that is not the one named
  // is refused before anything is written.
  const std::string targetNow = area.readFile("sim/socket2.bin");
  const BinaryRun wrong = batchRun(area, with({"copy", "--from", "1", "--to", "2"}, k93C46x8));
  EXPECT_EQ(wrong.exitCode, 5);
  EXPECT_TRUE(mentions(wrong.err, "prog93: copy: socket 2 answers with 9 address bits")) << wrong.err;
  EXPECT_EQ(area.readFile("sim/socket2.bin"), targetNow);
  const BinaryRun noSource = batchRun(
      area, with({"copy", "--from", "1", "--to", "2", "--to-chip", "93C66", "--sim-chips", "none,93C66"}, k93C46x8));
  EXPECT_EQ(noSource.exitCode, 5);
  EXPECT_TRUE(mentions(noSource.err, "prog93: copy: socket 1: no chip answers")) << noSource.err;
  EXPECT_EQ(area.readFile("sim/socket2.bin"), targetNow);

  const BinaryRun same = batchRun(area, with({"copy", "--from", "1", "--to", "1"}, k93C46x8));
  EXPECT_EQ(same.exitCode, 2);
  EXPECT_TRUE(mentions(same.err, "copy: --from and --to name the same socket")) << same.err;
}

TEST(BatchOutput, APatchProgramsAndComparesOnlyTheWordsItSets) {
  WorkArea area;
  const std::string before = patternBytes(256);
  area.writeFile("sim/socket1.bin", before);
  const std::vector<std::string> target{"--chip", "93C56", "--org", "16", "--sim-chips", "93C56,none"};
  // A MAC address at byte 0x10 and a serial number at byte 0xF0 (16-bit
  // words 8-10 and 120-121), in Intel HEX.
  area.writeFile("patch.hex",
                 ":06001000001B2C3D4E5FB9\n"
                 ":0400F00012345678F8\n"
                 ":00000001FF\n");
  std::string after = before;
  after.replace(0x10, 6, std::string("\x00\x1B\x2C\x3D\x4E\x5F", 6));
  after.replace(0xF0, 4, "\x12\x34\x56\x78");

  const BinaryRun refused = batchRun(area, with({"write", "patch.hex"}, target));
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(mentions(refused.err, "no data at address 0x0000")) << refused.err;
  EXPECT_TRUE(mentions(refused.err, "--patch")) << "the way out is named: " << refused.err;

  const BinaryRun write = batchRun(area, with({"write", "--patch", "--json", "patch.hex"}, target));
  ASSERT_EQ(write.exitCode, 0) << write.err;
  const nlohmann::json report = nlohmann::json::parse(write.out);
  EXPECT_EQ(report["words"], 5);
  EXPECT_EQ(report["words_programmed"], 5);
  EXPECT_EQ(report["result"], "verified");
  EXPECT_EQ(area.readFile("sim/socket1.bin"), after);

  EXPECT_EQ(batchRun(area, with({"verify", "--patch", "patch.hex"}, target)).exitCode, 0);
  // A word outside the patch may differ; one inside may not.
  std::string changed = after;
  changed[0x00] = '\x00';
  area.writeFile("sim/socket1.bin", changed);
  EXPECT_EQ(batchRun(area, with({"verify", "--patch", "patch.hex"}, target)).exitCode, 0);
  changed[0xF3] = '\x00';
  area.writeFile("sim/socket1.bin", changed);
  const BinaryRun differs = batchRun(area, with({"verify", "--patch", "patch.hex"}, target));
  EXPECT_EQ(differs.exitCode, 4);
  EXPECT_TRUE(mentions(differs.err, "verify failed: 1 of 5 words differ")) << differs.err;
  EXPECT_TRUE(mentions(differs.err, "  0x0079  expected 0x5678  read 0x5600\n")) << differs.err;

  area.writeFile("sim/socket1.bin", before);
  area.writeFile("odd.hex", ":01001100AA44\n:00000001FF\n");
  area.writeFile("beyond.hex", ":02010000AABB98\n:00000001FF\n");
  area.writeFile("whole.bin", before);
  struct Case {
    const char* file;
    const char* reason;
  };
  for (const Case& c : {Case{"odd.hex", "sets only one byte of the 16-bit word at address 0x0008"},
                        Case{"beyond.hex", "sets bytes up to address 0x0101, beyond the 256 bytes"},
                        Case{"whole.bin", "--patch takes an Intel HEX or S-record file"}}) {
    SCOPED_TRACE(c.file);
    const BinaryRun run = batchRun(area, with({"write", "--patch", c.file}, target));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(mentions(run.err, c.reason)) << run.err;
  }
  EXPECT_EQ(area.readFile("sim/socket1.bin"), before);
}

// A file of records that does not end with its end record may have lost any
// of the records before: write, verify and convert refuse it in one line,
// with --patch too, where nothing else shows what is missing. The end is
// Intel HEX's end-of-file record (01) and an S-record file's termination
// record, S7, S8 or S9, as the last record; the count record S5 is none.
TEST(BatchOutput, RecordFilesWithoutTheirEndRecordAreRefused) {
  WorkArea area;
  const std::string before = patternBytes(128);
  area.writeFile("sim/socket1.bin", before);
  area.writeFile("whole.bin", std::string(128, '\x11'));
  ASSERT_EQ(batchRun(area, with({"convert", "whole.bin", "whole.hex"}, k93C46x8)).exitCode, 0);
  ASSERT_EQ(batchRun(area, with({"convert", "whole.bin", "whole.srec"}, k93C46x8)).exitCode, 0);
  // Everything but the last line (which leaves the S5 count record last), or
  // a termination record that is not the last.
  const auto withoutLastLine = [](const std::string& text) {
    return text.substr(0, text.rfind('\n', text.size() - 2) + 1);
  };
  const std::string srec = area.readFile("whole.srec");
  const std::string srecRecords = withoutLastLine(withoutLastLine(srec));
  ASSERT_TRUE(srec.ends_with("S9030000FC\n") && withoutLastLine(srec).substr(srecRecords.size()).starts_with("S5"))
      << srec;
  area.writeFile("cut.hex", withoutLastLine(area.readFile("whole.hex")));
  area.writeFile("cut.srec", withoutLastLine(srec));
  area.writeFile("end-inside.srec", srecRecords + "S9030000FC\nS104000011EA\n");
  const std::string lastLine = std::to_string(std::ranges::count(srecRecords, '\n') + 2);
  const std::pair<std::string, std::string> files[] = {
      {"cut.hex", "ends without its end-of-file record, so it may be cut short"},
      {"cut.srec", "ends without its termination record (S7, S8 or S9), so it may be cut short"},
      {"end-inside.srec", "not a correct S-record file: line " + lastLine +
                              ", S104000011EA, comes after its termination record (S7, S8 or S9)"},
  };
  for (const auto& [file, reason] : files) {
    for (const std::vector<std::string>& command : {std::vector<std::string>{"write", file},
                                                    {"write", "--patch", file},
                                                    {"verify", file},
                                                    {"verify", "--patch", file},
                                                    {"convert", file, "out.bin"}}) {
      SCOPED_TRACE(command.front() + " " + command[1] + " " + command[command.size() - 1]);
      const BinaryRun run = batchRun(area, with(command, k93C46x8));
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.err, "prog93: " + command.front() + ": " + file + ": " + reason + "\n");
      EXPECT_EQ(area.readFile("sim/socket1.bin"), before);
      EXPECT_FALSE(area.exists("out.bin"));
    }
  }
  // S7 and S8 end a file as S9 does.
  for (const std::string ending : {"S70500000000FA\n", "S804000000FB\n"}) {
    area.writeFile("other-end.srec", srecRecords + ending);
    EXPECT_EQ(batchRun(area, with({"convert", "other-end.srec", "out.bin"}, k93C46x8)).exitCode, 0) << ending;
    EXPECT_EQ(area.readFile("out.bin"), std::string(128, '\x11'));
  }
}
