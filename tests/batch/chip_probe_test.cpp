// prog93 probe through the built program: what it says of every simulated
// part in either socket, read from the chip alone, and that it only ever
// begins READs on the socket it probes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/batch_binary_runs.h"
#include "support/program_run.h"
#include "support/vcd_frames.h"

using namespace testsupport;

namespace {

struct ProbeCase {
  const char* chip;  // as --sim-chips names it
  std::size_t bits;  // address bits it takes with ORG low; 0: none answers
  const char* says;  // after "socket S: "
};

const char* const k6Bits =
    "fixed organisation, 6 address bits (93C06 with 16-bit words only or 93C46 with 16-bit words only)";
const char* const k7Bits =
    "fixed organisation, 7 address bits (93C06 with 8-bit words only, 93C46 with 8-bit words only or 93C57 with 16-bit "
    "words only)";
const char* const k8Bits =
    "fixed organisation, 8 address bits (93C56 with 16-bit words only, 93C57 with 8-bit words only or 93C66 with "
    "16-bit words only)";
const char* const k9Bits =
    "fixed organisation, 9 address bits (93C56 with 8-bit words only or 93C66 with 8-bit words only)";
const char* const k10Bits =
    "fixed organisation, 10 address bits (93C76 with 16-bit words only or 93C86 with 16-bit words only)";
const char* const k11Bits =
    "fixed organisation, 11 address bits (93C76 with 8-bit words only or 93C86 with 8-bit words only)";
const char* const k7And6Bits = "93C06 or 93C46 (7 address bits at 8-bit words, 6 at 16-bit words)";
const char* const k9And8Bits = "93C56 or 93C66 (9 address bits at 8-bit words, 8 at 16-bit words)";
const char* const k11And10Bits = "93C76 or 93C86 (11 address bits at 8-bit words, 10 at 16-bit words)";

// Erased chips: the larger part of a width reads alike in each block of the
// smaller one's size, as the smaller part always does.
const ProbeCase kCases[] = {
    {"93C06", 7, k7And6Bits},    {"93C46", 7, k7And6Bits},
    {"93C56", 9, k9And8Bits},    {"93C57", 8, "93C57 (8 address bits at 8-bit words, 7 at 16-bit words)"},
    {"93C66", 9, k9And8Bits},    {"93C76", 11, k11And10Bits},
    {"93C86", 11, k11And10Bits}, {"93C06-x8", 7, k7Bits},
    {"93C06-x16", 6, k6Bits},    {"93C46-x8", 7, k7Bits},
    {"93C46-x16", 6, k6Bits},    {"93C56-x8", 9, k9Bits},
    {"93C56-x16", 8, k8Bits},    {"93C57-x8", 8, k8Bits},
    {"93C57-x16", 7, k7Bits},    {"93C66-x8", 9, k9Bits},
    {"93C66-x16", 8, k8Bits},    {"93C76-x8", 11, k11Bits},
    {"93C76-x16", 10, k10Bits},  {"93C86-x8", 11, k11Bits},
    {"93C86-x16", 10, k10Bits},  {"none", 0, "no chip answers"},
};

// Runs probe --socket on the chip in that socket, the other one empty, with a trace.
BinaryRun probeOne(const WorkArea& area, const std::string& chip, int socket) {
  const std::string chips = socket == 1 ? chip + ",none" : "none," + chip;
  return runBinaryRaw(area.root(), {"probe", "--socket", std::to_string(socket), "--sim-chips", chips, "--sim-dir",
                                    "sim", "--trace", "probe.vcd"});
}

}  // namespace

TEST(ChipProbe, NamesEveryPartInEitherSocketAndOnlyBeginsReads) {
  for (const ProbeCase& c : kCases) {
    for (const int socket : {1, 2}) {
      SCOPED_TRACE(std::string(c.chip) + " in socket " + std::to_string(socket));
      WorkArea area;
      const BinaryRun run = probeOne(area, c.chip, socket);
      const bool answers = c.bits != 0;
      EXPECT_EQ(run.exitCode, answers ? 0 : 5);
      EXPECT_EQ(run.out, "socket " + std::to_string(socket) + ": " + c.says + "\n");
      EXPECT_EQ(run.err, "");

      const VcdDump trace = readVcd(area.readFile("probe.vcd"));
      const std::string other = std::to_string(3 - socket);
      for (const char* line : {"cs", "clk", "di", "org"})
        for (const auto& [time, level] : trace.changes.at(line + other))
          EXPECT_NE(level, '1') << line << other << " changed at " << time;
      const std::vector<std::string> frames = framesOf(trace, socket);
      ASSERT_GE(frames.size(), 2u) << "one frame at each organisation";
      for (const std::string& frame : frames) EXPECT_EQ(instructionOf(frame, 9), "READ") << frame;
      // A frame cut short at the dummy 0 clocks the start bit, the opcode and
      // the chip's address bits; an empty socket gets the longest probe.
      EXPECT_EQ(frames[0].size(), 3 + (answers ? c.bits : 12)) << frames[0];
      EXPECT_EQ(lastLevel(trace, "cs" + std::to_string(socket)), '0');
    }
  }
}

// Contents that do not repeat with a smaller part's size rule it out; a
// smaller part's own contents always repeat (it ignores its top address
// bits), so the probe never names it alone.
TEST(ChipProbe, ContentsThatDoNotRepeatRuleOutTheSmallerPart) {
  struct Case {
    const char* chip;   // as --sim-chips names it
    std::size_t bytes;  // its chip file
    std::size_t set;    // the one byte that is not FF
    const char* says;
  };
  const Case cases[] = {
      {"93C66", 512, 300, "93C66 (9 address bits at 8-bit words, 8 at 16-bit words)"},
      {"93C66-x16", 512, 300,
       "fixed organisation, 8 address bits (93C57 with 8-bit words only or 93C66 with 16-bit words only)"},
      {"93C86", 2048, 1500, "93C86 (11 address bits at 8-bit words, 10 at 16-bit words)"},
      {"93C86-x16", 2048, 1500, "fixed organisation, 10 address bits (93C86 with 16-bit words only)"},
      {"93C46", 128, 40, "93C46 (7 address bits at 8-bit words, 6 at 16-bit words)"},
      {"93C46-x16", 128, 40, "fixed organisation, 6 address bits (93C46 with 16-bit words only)"},
      {"93C06", 32, 20, k7And6Bits},
      {"93C76", 1024, 1000, k11And10Bits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    WorkArea area;
    std::string contents(c.bytes, '\xFF');
    contents[c.set] = '\x12';
    area.writeFile("sim/socket2.bin", contents);
    const BinaryRun run = runBinaryRaw(
        area.root(), {"probe", "--socket", "2", "--sim-chips", std::string("none,") + c.chip, "--sim-dir", "sim"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string("socket 2: ") + c.says + "\n");
    EXPECT_EQ(area.readFile("sim/socket2.bin"), contents);
  }
}

TEST(ChipProbe, BothSocketsByDefault) {
  WorkArea area;
  const BinaryRun run = runBinaryRaw(area.root(), {"probe", "--sim-chips", "none,93C66", "--sim-dir", "sim"});
  EXPECT_EQ(run.exitCode, 5) << "socket 1 is empty";
  EXPECT_EQ(run.out, std::string("socket 1: no chip answers\nsocket 2: ") + k9And8Bits + "\n");

  const BinaryRun both = runBinaryRaw(area.root(), {"probe", "--sim-chips", "93C57,93C46-x16", "--sim-dir", "sim2"});
  EXPECT_EQ(both.exitCode, 0);
  EXPECT_EQ(both.out, std::string("socket 1: 93C57 (8 address bits at 8-bit words, 7 at 16-bit words)\nsocket 2: ") +
                          k6Bits + "\n");
}

// --json gives what the probe found as fields: per socket whether anything
// answered, the address bits at each organisation, the parts it may be,
// and whether the halves differed where they were compared.
TEST(ChipProbe, JsonGivesEachSocketsFindingsAsFields) {
  const std::string empty1 =
      R"j({"socket":1,"answered":false,"address_bits":{"8":null,"16":null},"known":false,"candidates":[],)j"
      R"j("halves_differ":null,"answer":"socket 1: no chip answers"})j";
  struct Case {
    const char* chips;
    std::string contents2;  // socket 2's chip file; empty: erased
    std::string sockets;
  };
  std::string differentHalves(512, '\xFF');
  differentHalves[300] = '\x12';
  const Case cases[] = {
      {"93C46,none", "",
       R"j({"socket":1,"answered":true,"address_bits":{"8":7,"16":6},"known":true,"candidates":["93C06","93C46"],)j"
       R"j("halves_differ":false,"answer":"socket 1: 93C06 or 93C46 (7 address bits at 8-bit words, 6 at 16-bit words)"},)j"
       R"j({"socket":2,"answered":false,"address_bits":{"8":null,"16":null},"known":false,"candidates":[],)j"
       R"j("halves_differ":null,"answer":"socket 2: no chip answers"})j"},
      {"none,93C66", differentHalves,
       empty1 +
           R"j(,{"socket":2,"answered":true,"address_bits":{"8":9,"16":8},"known":true,"candidates":["93C66"],)j"
           R"j("halves_differ":true,"answer":"socket 2: 93C66 (9 address bits at 8-bit words, 8 at 16-bit words)"})j"},
      {"none,93C66", "",
       empty1 + R"j(,{"socket":2,"answered":true,"address_bits":{"8":9,"16":8},"known":true,)j"
                R"j("candidates":["93C56","93C66"],"halves_differ":false,)j"
                R"j("answer":"socket 2: 93C56 or 93C66 (9 address bits at 8-bit words, 8 at 16-bit words)"})j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chips);
    WorkArea area;
    if (!c.contents2.empty()) area.writeFile("sim/socket2.bin", c.contents2);
    const BinaryRun run = runBinaryRaw(area.root(), {"probe", "--json", "--sim-chips", c.chips, "--sim-dir", "sim"});
    EXPECT_EQ(run.exitCode, 5) << "one socket is empty";
    EXPECT_EQ(run.out, R"j({"command":"probe","sockets":[)j" + c.sockets + "]}\n");
  }
}

// A flaky contact disturbs the reads that tell a 93C56 from a 93C66 (its
// words repeat every 256): the probe never names the larger part from a
// disturbed read. Its reads never agree, so every command that probes
// says the contact is unreliable and stops with exit 5, the chip untouched
// and no file written, whatever the chip holds.
TEST(ChipProbe, AFlakyContactNeverNamesALargerPart) {
  const std::string unreliable =
      "socket 1: a chip answers, but 4 reads of its words gave no two alike in a row: the contact is unreliable; "
      "check the chip's seating and the cable";
  const std::vector<std::vector<std::string>> commands = {
      {"probe", "--socket", "1"},
      {"read", "--chip", "93C56", "--org", "8", "out.bin"},
      {"read", "--chip", "auto", "--org", "8", "--passes", "1", "out.bin"},
      {"write", "--chip", "auto", "--org", "8", "--no-verify", "image.bin"},
  };
  for (unsigned contents = 0; contents < 10; ++contents) {
    std::mt19937 random(contents);
    std::string chip(256, '\0');
    for (char& byte : chip) byte = static_cast<char>(random());
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0] + " " + command[2] + " on contents " + std::to_string(contents));
      WorkArea area;
      area.writeFile("sim/socket1.bin", chip);
      area.writeFile("image.bin", std::string(256, '\x42'));
      std::vector<std::string> args = command;
      args.insert(args.end(), {"--sim-chips", "93C56,93C46", "--sim-fault", "1:flaky-bit", "--sim-dir", "sim"});
      const BinaryRun run = runBinaryRaw(area.root(), args);
      EXPECT_EQ(run.exitCode, 5);
      if (command[0] == "probe")
        EXPECT_EQ(run.out, unreliable + "\n");
      else
        EXPECT_EQ(run.err, "prog93: " + command[0] + ": " + unreliable +
                               (command[2] == "auto" ? "\n" : " (--force skips this check)\n"));
      EXPECT_EQ(area.readFile("sim/socket1.bin"), chip);
      EXPECT_FALSE(area.exists("out.bin"));
    }
  }
}

// A DO that the board holds low, with a chip in the socket or none, is told
// as that, by the probe and by a command that names its chip or finds it;
// nothing is read into a file.
TEST(ChipProbe, ADoHeldLowIsToldPlainly) {
  const std::string heldLow =
      "socket 1: DO reads low from the first address bit on, as a line held low does, and no 93Cxx answers so; "
      "check DO's wiring for a short to ground or a wrong pin";
  for (const char* chips : {"93C66,none", "none,none"}) {
    SCOPED_TRACE(chips);
    const std::vector<std::string> fault = {"--sim-chips", chips, "--sim-dir", "sim", "--sim-fault", "1:do-low"};
    WorkArea area;
    const BinaryRun probe = runBinaryRaw(area.root(), with({"probe", "--socket", "1"}, fault));
    EXPECT_EQ(probe.exitCode, 5);
    EXPECT_EQ(probe.out, heldLow + "\n");
    for (const char* chip : {"93C66", "auto"}) {
      SCOPED_TRACE(chip);
      const BinaryRun read =
          runBinaryRaw(area.root(), with({"read", "--chip", chip, "--org", "16", "--socket", "1", "out.bin"}, fault));
      EXPECT_EQ(read.exitCode, 5);
      EXPECT_NE(read.err.find(heldLow), std::string::npos) << read.err;
      EXPECT_FALSE(area.exists("out.bin"));
    }
  }
}
