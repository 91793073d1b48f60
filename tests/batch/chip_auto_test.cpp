// The chip found by the probe, through the built program on the simulated
// adapter: without --chip (or with --chip auto) each command works on the
// part the probe proves, refuses two parts it cannot tell apart, and a named
// part that the chip's contents prove another is refused with the chip
// untouched.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

#include "support/batch_binary_runs.h"
#include "support/program_run.h"

using namespace testsupport;

namespace {

// The bytes a simulated chip file of that part holds ("93C66" or
// "93C66-x8"), random, so that no smaller part of its width could hold them.
std::string randomChipBytes(const std::string& simChip) {
  // Cuts off a suffix such as "-x8"; without a dash, find gives npos and substr keeps the whole
  // name. Counting in 8-bit words makes words() the number of bytes, whatever organisation the
  // simulated chip has.
  const Geometry geometry{*chipTypeOfName(simChip.substr(0, simChip.find('-'))), 8};
  // The seed depends on the part alone, so repeated calls give the same bytes, and "93C66" and
  // "93C66-x8" share theirs. The tests rely on this when they call the function again instead of
  // keeping the result.
  std::mt19937 random(static_cast<unsigned>(chipTypeNumber(geometry.chipType)));
  std::string bytes(geometry.words(), '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// "--org 16", or nothing for "".
std::vector<std::string> orgArgs(const std::string& org) {
  return org.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--org", org};
}

// What a command that leaves the chip to the probe ends with.
struct AutoCase {
  const char* simChip;  // socket 1's chip; socket 2 is empty
  const char* org;      // --org given, "" for none
  bool erased;          // the chip's contents: all ones, else random
  // The part found and its organisation; nullptr when refused.
  const char* foundChip;
  // Read only when foundChip is set, so refused rows leave it at 0.
  int foundOrg;
  int exitCode;         // of a refusal
  std::string refusal;  // after "prog93 COMMAND: "
};

// A 93C56 has 256 words of 8 bits yet takes 9 address bits, as a 93C66 with its 512 does. The
// number of address bits therefore cannot separate them; what can is whether the words repeat
// every 256.
const char* const k56Or66 = "socket 1: 93C56 or 93C66 (9 address bits at 8-bit words, 8 at 16-bit words): ";
// These strings must stay above kAutoCases, which copies them at start-up: objects at namespace
// scope in one file are initialised in the order they are defined.
const std::string kNotApart56Or66 =
    std::string(k56Or66) + "the probe cannot tell them apart; add --chip 93C56 or --chip 93C66";

// Here the smaller part fits four times, not twice: 32 words of 8 bits against 128, both behind 7
// address bits.
const std::string kNotApart06Or46 =
    "socket 1: 93C06 or 93C46 (7 address bits at 8-bit words, 6 at 16-bit words): the probe cannot tell them apart; "
    "add --chip 93C06 or --chip 93C46";
const std::string kNotApart76Or86 =
    "socket 1: 93C76 or 93C86 (11 address bits at 8-bit words, 10 at 16-bit words): the probe cannot tell them "
    "apart; add --chip 93C76 or --chip 93C86";

// In each pair that shares its address bits, the smaller part is refused, because its repeats
// could also be the contents of the larger one. The larger is found once its contents do not
// repeat. Exit code 2 goes with refusals that ask for an option to be added, 5 with a chip that is
// absent or lacks the organisation asked for.
const std::vector<AutoCase> kAutoCases = {
    {"93C06", "8", false, nullptr, 0, 2, kNotApart06Or46},
    {"93C06", "16", false, nullptr, 0, 2, kNotApart06Or46},
    {"93C46", "8", false, "93C46", 8, 0, ""},
    {"93C46", "16", false, "93C46", 16, 0, ""},
    {"93C46", "8", true, nullptr, 0, 2, kNotApart06Or46},
    {"93C56", "8", false, nullptr, 0, 2, kNotApart56Or66},
    {"93C56", "16", false, nullptr, 0, 2, kNotApart56Or66},
    {"93C57", "8", false, "93C57", 8, 0, ""},
    {"93C57", "16", false, "93C57", 16, 0, ""},
    {"93C66", "8", false, "93C66", 8, 0, ""},
    {"93C66", "16", false, "93C66", 16, 0, ""},
    {"93C76", "8", false, nullptr, 0, 2, kNotApart76Or86},
    {"93C76", "16", false, nullptr, 0, 2, kNotApart76Or86},
    {"93C86", "8", false, "93C86", 8, 0, ""},
    {"93C86", "16", false, "93C86", 16, 0, ""},
    {"93C86-x16", "", false, "93C86", 16, 0, ""},
    // Erased halves read alike, as a 93C56's always do.
    {"93C66", "8", true, nullptr, 0, 2, kNotApart56Or66},
    {"93C46", "", false, nullptr, 0, 2,
     "socket 1: 93C46 (7 address bits at 8-bit words, 6 at 16-bit words): it has an ORG pin; add --org 8|16"},
    {"93C56", "", false, nullptr, 0, 2, kNotApart56Or66 + ", and --org 8|16"},
    // A part without an ORG pin implies its organisation, and refuses the other.
    {"93C46-x16", "", false, "93C46", 16, 0, ""},
    {"93C66-x8", "", false, "93C66", 8, 0, ""},
    {"93C46-x8", "", false, nullptr, 0, 2,
     "socket 1: fixed organisation, 7 address bits (93C46 with 8-bit words only or 93C57 with 16-bit words only): the "
     "probe cannot tell them apart; add --chip 93C46 --org 8 or --chip 93C57 --org 16"},
    {"93C46-x8", "8", false, "93C46", 8, 0, ""},
    {"93C46-x16", "8", false, nullptr, 0, 5,
     "socket 1: fixed organisation, 6 address bits (93C46 with 16-bit words only): it has no 8-bit words; leave out "
     "--org or give --org 16"},
    {"none", "8", false, nullptr, 0, 5, "socket 1: no chip answers"},
};

}  // namespace

// Each row takes one of two ways: a refusal, tried with six commands, or a part found, tried with
// a chain of commands on one chip. The chain's order matters: verify and write use the file that
// read made, and erase comes last because it destroys the contents that the others need.
TEST(ChipAuto, EachCommandWorksOnThePartTheProbeProvesOrRefusesWithoutGuessing) {
  for (const AutoCase& c : kAutoCases) {
    SCOPED_TRACE(std::string(c.simChip) + (c.erased ? " erased" : "") + " --org '" + c.org + "'");
    WorkArea area;
    const bool empty = std::string(c.simChip) == "none";
    // The random bytes are made even for an erased chip, just to get the length of the part. An
    // empty socket gets no contents and no chip file, as "none" names no part.
    const std::string chip = empty      ? ""
                             : c.erased ? std::string(randomChipBytes(c.simChip).size(), '\xFF')
                                        : randomChipBytes(c.simChip);
    if (!empty) area.writeFile("sim/socket1.bin", chip);
    const SimAdapter sim{std::string(c.simChip) + ",none"};
    const std::vector<std::string> org = orgArgs(c.org);

    if (!c.foundChip) {
      // These 128 bytes fit a 93C46 but not, say, a 93C86. The refusals expected below speak of
      // the probe and not of the size, so the probe's verdict has to come first.
      area.writeFile("image.bin", std::string(128, '\x17'));
      // The copy has an empty socket 2 as its target, yet the message expected is the one about
      // socket 1, the source.
      for (const std::vector<std::string>& command :
           {with({"read"}, {"out.bin"}), with({"verify"}, {"image.bin"}),
            with({"write", "--chip", "auto"}, {"image.bin"}), std::vector<std::string>{"erase"},
            std::vector<std::string>{"blank"}, std::vector<std::string>{"copy", "--from", "1", "--to", "2"}}) {
        const std::string& name = command.front();
        SCOPED_TRACE(name);
        // The file stays last where there is one.
        std::vector<std::string> args = command;
        // Options go directly after the command name, giving for example write --org 8 --chip auto
        // image.bin. An empty list inserts nothing.
        args.insert(args.begin() + 1, org.begin(), org.end());
        const BinaryRun run = batchRun(area, args, {}, sim);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // The pointer to the help belongs to exit code 2; a refusal with 5 ends without it.
        const std::string help = c.exitCode == 2 ? ". See 'prog93 " + name + " --help'." : "";
        EXPECT_EQ(run.err, "prog93: " + name + ": " + c.refusal + help + "\n");
        EXPECT_EQ(run.out, "");
        // The chip file must be byte for byte what was put in, also after write and erase, which
        // would have changed it.
        EXPECT_EQ(area.readFile("sim/socket1.bin"), chip);
        EXPECT_FALSE(area.exists("out.bin"));
      }
      // The code below builds strings from foundChip, which is null for these rows.
      continue;
    }
    const std::string found = std::string(c.foundChip) + " (found) with " + std::to_string(c.foundOrg) + "-bit words";
    // The organisation found decides the word count in the reports: a 93C66 has 512 words at 8
    // bits but 256 at 16.
    const Geometry geometry{*chipTypeOfName(c.foundChip), c.foundOrg};
    const std::string words = std::to_string(geometry.words()) + " words";
    const BinaryRun read = batchRun(area, with(with({"read"}, org), {"auto.bin"}), {}, sim);
    // A failed ASSERT leaves the whole test, not just this row. That is wanted, as the following
    // steps need auto.bin.
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_TRUE(read.out.starts_with("read " + found + ", socket 1: " + words + " in ")) << read.out;
    EXPECT_TRUE(read.out.ends_with(", to auto.bin\n")) << read.out;
    // Reads the same chip again with the part named on the command line, as the reference for what
    // the probe led to.
    ASSERT_EQ(batchRun(area, with({"read", "named.bin"}, geometry.target()), {}, sim).exitCode, 0);
    EXPECT_EQ(area.readFile("auto.bin"), area.readFile("named.bin")) << "the part named reads the same";

    const BinaryRun verify = batchRun(area, with(with({"verify", "--chip", "auto"}, org), {"auto.bin"}), {}, sim);
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_TRUE(verify.out.starts_with("verify " + found + ", socket 1: " + words + " in ")) << verify.out;
    // Writes back what was just read, so the report must count 0 words programmed.
    const BinaryRun write = batchRun(area, with(with({"write", "--chip", "auto"}, org), {"auto.bin"}), {}, sim);
    EXPECT_EQ(write.exitCode, 0) << write.err;
    EXPECT_TRUE(write.out.starts_with("write " + found + ", socket 1: 0 of " + words + " programmed (already equal)"))
        << write.out;
    // Random contents are not blank, hence exit code 4. The report still goes to standard output
    // and names the part found.
    const BinaryRun notBlank = batchRun(area, with({"blank"}, org), {}, sim);
    EXPECT_EQ(notBlank.exitCode, 4);
    EXPECT_TRUE(notBlank.out.starts_with("blank " + found + ", socket 1: " + words + " in ")) << notBlank.out;
    const BinaryRun erase = batchRun(area, with({"erase"}, org), {}, sim);
    EXPECT_EQ(erase.exitCode, 0) << erase.err;
    EXPECT_TRUE(erase.out.starts_with("erase " + found + ", socket 1: ")) << erase.out;
    // An erased chip reads as all ones. The length is compared too, so the erase must cover the
    // whole chip and keep its size.
    EXPECT_EQ(area.readFile("sim/socket1.bin"), std::string(chip.size(), '\xFF'));
  }
}

// A part that the chip's contents prove smaller than it is: every command
// refuses it with exit 5, before anything reaches the chip, in either socket
// of a copy. Contents that do not prove it (erased halves) let it pass.
TEST(ChipAuto, ANamedPartTheContentsProveAnotherIsRefusedWithTheChipUntouched) {
  // The simulated chip is the larger part of a pair and the name given is the smaller, so the
  // contents can disprove the name.
  struct Proof {
    const char* simChip;  // in socket 1, random contents
    const char* named;
    const char* org;
    const char* line;
  };
  // The distance in each message is the word count of the part named: a 93C56 has 256 words of 8
  // bits or 128 of 16, so the words of a real one would repeat at that step.
  const Proof proofs[] = {
      {"93C66", "93C56", "8",
       "socket 1 answers with 9 address bits at 8-bit words and its words do not repeat every 256, as a 93C56's do: "
       "a 93C66, not a 93C56"},
      {"93C66", "93C56", "16",
       "socket 1 answers with 8 address bits at 16-bit words and its words do not repeat every 128, as a 93C56's do: "
       "a 93C66, not a 93C56"},
      {"93C86", "93C76", "8",
       "socket 1 answers with 11 address bits at 8-bit words and its words do not repeat every 1024, as a 93C76's do: "
       "a 93C86, not a 93C76"},
      {"93C86", "93C76", "16",
       "socket 1 answers with 10 address bits at 16-bit words and its words do not repeat every 512, as a 93C76's do: "
       "a 93C86, not a 93C76"},
      {"93C46", "93C06", "8",
       "socket 1 answers with 7 address bits at 8-bit words and its words do not repeat every 32, as a 93C06's do: "
       "a 93C46, not a 93C06"},
      {"93C46", "93C06", "16",
       "socket 1 answers with 6 address bits at 16-bit words and its words do not repeat every 16, as a 93C06's do: "
       "a 93C46, not a 93C06"},
  };
  for (const Proof& proof : proofs) {
    const std::vector<std::string> named{"--chip", proof.named, "--org", proof.org};
    // A copy describes its target with options of their own, so the same wrong name is needed in a
    // second form.
    const std::vector<std::string> toNamed{"--to-chip", proof.named, "--to-org", proof.org};
    const std::vector<std::string> socket2{"--chip", "93C46", "--org", "8"};
    // The two copies put the wrongly named chip first at the source and then at the target. The
    // other socket holds a correctly named 93C46, so that it gives no reason for a refusal.
    const std::vector<std::vector<std::string>> commands = {
        with({"read"}, with(named, {"out.bin"})),
        with({"write"}, with(named, {"image.bin"})),
        with({"verify"}, with(named, {"image.bin"})),
        with({"erase"}, named),
        with({"blank"}, named),
        with({"copy", "--from", "1", "--to", "2", "--to-chip", "93C46", "--to-org", "8"}, named),
        with({"copy", "--from", "2", "--to", "1"}, with(socket2, toNamed)),
    };
    for (const std::vector<std::string>& args : commands) {
      const std::string& name = args.front();
      // For the copies args[2] is the source socket, 1 or 2, which tells the two apart in a
      // failure message.
      SCOPED_TRACE(std::string(proof.named) + " --org " + proof.org + " " + name + " " + args[2]);
      WorkArea area;
      const std::string chip = randomChipBytes(proof.simChip);
      const std::string other = randomChipBytes("93C46");
      area.writeFile("sim/socket1.bin", chip);
      area.writeFile("sim/socket2.bin", other);
      // The image has exactly the size of the part named, so its length cannot be what write or
      // verify refuses. A 93C56 with 16-bit words gives 128 words of 2 bytes, 256 bytes.
      area.writeFile("image.bin", std::string(Geometry{*chipTypeOfName(proof.named), std::stoi(proof.org)}.words() *
                                                  (std::string(proof.org) == "16" ? 2 : 1),
                                              '\x17'));
      const BinaryRun run = batchRun(area, args, {}, {std::string(proof.simChip) + ",93C46"});
      EXPECT_EQ(run.exitCode, 5);
      EXPECT_EQ(run.err, "prog93: " + name + ": " + proof.line + " (--force skips this check)\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(area.readFile("sim/socket1.bin"), chip);
      // Socket 2 is checked as well, because it is the target of the first copy.
      EXPECT_EQ(area.readFile("sim/socket2.bin"), other);
      EXPECT_FALSE(area.exists("out.bin"));
    }
    // The counterpart: the same larger part, but erased. All its words are alike, so they also
    // repeat at the distance of the part named, and the read must go through.
    WorkArea area;
    area.writeFile("sim/socket1.bin", std::string(randomChipBytes(proof.simChip).size(), '\xFF'));
    const BinaryRun erased =
        batchRun(area, with({"read"}, with(named, {"out.bin"})), {}, {std::string(proof.simChip) + ",none"});
    EXPECT_EQ(erased.exitCode, 0) << "erased contents prove no larger part: " << erased.err;
  }
}

// write --chip auto takes a byte file only of the found part's size, and a
// read's file must be able to hold the part found.
TEST(ChipAuto, FilesMustFitThePartFound) {
  WorkArea area;
  const std::string chip = randomChipBytes("93C66");
  area.writeFile("sim/socket1.bin", chip);
  area.writeFile("small.bin", std::string(128, '\x17'));
  const SimAdapter sim{"93C66,none"};
  const BinaryRun small = batchRun(area, {"write", "--chip", "auto", "--org", "8", "small.bin"}, {}, sim);
  EXPECT_EQ(small.exitCode, 2);
  // Unlike the probe's refusals with exit code 2, this one ends without a pointer to the help.
  EXPECT_EQ(small.err,
            "prog93: write: small.bin: 128 bytes, but the 93C66 with 8-bit words found in socket 1 holds 512\n");
  EXPECT_EQ(area.readFile("sim/socket1.bin"), chip);
  // The size is compared in bytes: 256 words of 16 bits are again 512, the same number as with
  // 8-bit words.
  const BinaryRun sixteen = batchRun(area, {"verify", "--org", "16", "small.bin"}, {}, sim);
  EXPECT_EQ(sixteen.exitCode, 2);
  EXPECT_EQ(sixteen.err,
            "prog93: verify: small.bin: 128 bytes, but the 93C66 with 16-bit words found in socket 1 holds 512\n");

  // The same call gives the bytes already on the chip, so the image differs from it in the first
  // four bytes alone. These are two words of 16 bits, which is why the report below must say 2 of
  // 256.
  const std::string image = randomChipBytes("93C66").replace(0, 4, "\x01\x02\x03\x04");
  area.writeFile("whole.bin", image);
  const BinaryRun whole = batchRun(area, {"write", "--chip", "auto", "--org", "16", "whole.bin"}, {}, sim);
  EXPECT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_TRUE(whole.out.starts_with("write 93C66 (found) with 16-bit words, socket 1: 2 of 256 words programmed"))
      << whole.out;
  // Names the part, so the check of what was written does not lean on the probe again.
  ASSERT_EQ(batchRun(area, {"read", "--chip", "93C66", "--org", "16", "back.bin"}, {}, sim).exitCode, 0);
  EXPECT_EQ(area.readFile("back.bin"), image);

  area.writeFile("sim/socket2.bin", randomChipBytes("93C86"));
  // Socket 1 holds a 93C66, which a .tvk file could take, so the refusal shows that the chip in
  // the socket asked for was the one looked at.
  const BinaryRun tvk = batchRun(area, {"read", "--socket", "2", "--org", "8", "chip.tvk"}, {}, {"93C66,93C86"});
  EXPECT_EQ(tvk.exitCode, 2);
  EXPECT_TRUE(
      tvk.err.starts_with("prog93: read: a .tvk data file holds a 93C46, 93C56, 93C57 or 93C66 only, not a "
                          "93C86"))
      << tvk.err;
  // A refused read must not leave an empty or partial file behind.
  EXPECT_FALSE(area.exists("chip.tvk"));
}

// A copy finds both chips; the target takes the source's organisation when
// it has an ORG pin and nothing gives it one. JSON tells which were found.
TEST(ChipAuto, CopyFindsBothChipsAndJsonTellsWhichWereFound) {
  WorkArea area;
  area.writeFile("sim/socket1.bin", randomChipBytes("93C46"));
  area.writeFile("sim/socket2.bin", randomChipBytes("93C66"));
  // The source is fixed at 16-bit words and the target has an ORG pin. With no --org given, the
  // target must end up at 16 bits as well.
  const BinaryRun copy = batchRun(area, {"copy", "--from", "1", "--to", "2"}, {}, {"93C46-x16,93C66"});
  EXPECT_EQ(copy.exitCode, 0) << copy.err;
  EXPECT_TRUE(copy.out.starts_with(
      "copy 93C46 (found) with 16-bit words, socket 1 to 93C66 (found) with 16-bit words, socket 2: "))
      << copy.out;
  // The source has 128 bytes and the target 512, so just the start of the target can match.
  EXPECT_EQ(area.readFile("sim/socket2.bin").substr(0, 128), area.readFile("sim/socket1.bin"));

  // The other way round, --org 8 applies to the source and the target's own 16-bit words stand.
  // Asking for auto by name must count as found, just as leaving out the option does for the
  // source.
  const BinaryRun json = batchRun(
      area, {"copy", "--json", "--from", "2", "--to", "1", "--org", "8", "--to-chip", "auto"}, {}, {"93C46-x16,93C66"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["chip"], "93C66");
  EXPECT_EQ(report["chip_found"], true);
  EXPECT_EQ(report["organisation"], 8);
  EXPECT_EQ(report["to_chip"], "93C46");
  EXPECT_EQ(report["to_chip_found"], true);
  EXPECT_EQ(report["to_organisation"], 16) << "a part without an ORG pin has its own";

  // The probe could find this part too, but since --chip names it, chip_found must be false.
  const BinaryRun named =
      batchRun(area, {"blank", "--json", "--chip", "93C46", "--org", "16"}, {}, {"93C46-x16,93C66"});
  // Exit code 4 says the chip is not blank; the JSON report is still printed and must parse.
  EXPECT_EQ(named.exitCode, 4);
  EXPECT_EQ(nlohmann::json::parse(named.out)["chip_found"], false);
}
