// What makes the batch mode safe for the only copy of a chip's data, through
// the built program on the simulated adapter: the refusal of an empty socket
// or another chip, clean interruption by real signals, a chip that never
// signals ready, reads that must agree, and writing only what differs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/batch_binary_runs.h"
#include "support/program_run.h"
#include "support/vcd_frames.h"

using namespace testsupport;

namespace {

// The instructions of a socket's frames in a trace.
std::vector<std::string> instructionsOf(const WorkArea& area, int socket, int addressBits) {
  std::vector<std::string> names;
  for (const std::string& frame : framesOf(readVcd(area.readFile("trace.vcd")), socket))
    names.push_back(instructionOf(frame, addressBits));
  return names;
}

std::size_t countOf(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// The bytes a running process has written so far (its wchar), 0 once it is gone.
long bytesWrittenBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string field;
  long value = 0;
  while (io >> field >> value)
    if (field == "wchar:") return value;
  return 0;
}

// The system call a process waits in, and its first argument; -1 when it
// runs or is gone.
std::pair<long, long> waitingIn(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  long first = -1;
  syscall >> number >> std::hex >> first;
  return {number, first};
}

}  // namespace

// Every chip command, against an empty socket, a chip of another type and a
// chip of the other organisation: exit 5, one line, nothing changed. A copy
// is refused with socket 1 as its source and as its target.
TEST(BatchSafety, EachCommandRefusesAnEmptySocketAnotherChipAndAnotherOrganisation) {
  struct Refusal {
    const char* socket1;  // the chip it holds
    const char* chip;     // the chip and organisation asked for
    const char* org;
    const char* line;
  };
  const std::vector<Refusal> refusals = {
      {"none", "93C46", "8", "socket 1: no chip answers"},
      // Contents that repeat every 32 bytes may be a 93C06's.
      {"93C46", "93C66", "8", "socket 1 answers with 7 address bits at 8-bit words: a 93C06 or 93C46, not a 93C66"},
      {"93C46-x16", "93C46", "8",
       "socket 1 answers with 6 address bits at 8-bit words, as a 93C06 with 16-bit words or 93C46 with 16-bit "
       "words does: not a 93C46 with 8-bit words"},
  };
  struct Command {
    std::vector<std::string> args;
    const char* chipOption;  // the options that name socket 1's chip
    const char* orgOption;
  };
  const std::vector<Command> commands = {
      {{"read", "out.bin"}, "--chip", "--org"},
      {{"write", "image.bin"}, "--chip", "--org"},
      {{"verify", "image.bin"}, "--chip", "--org"},
      {{"erase"}, "--chip", "--org"},
      {{"blank"}, "--chip", "--org"},
      {{"copy", "--from", "1", "--to", "2", "--to-chip", "93C46", "--to-org", "8"}, "--chip", "--org"},
      {{"copy", "--from", "2", "--to", "1", "--chip", "93C46", "--org", "8"}, "--to-chip", "--to-org"},
  };
  for (const Refusal& refusal : refusals) {
    for (const Command& command : commands) {
      const std::string& name = command.args.front();
      SCOPED_TRACE(std::string(command.chipOption) + " " + refusal.chip + " for " + name + " on " + refusal.socket1);
      WorkArea area;
      const std::string chip(128, '\x42');
      const std::string otherChip(128, '\x24');
      area.writeFile("sim/socket1.bin", chip);
      area.writeFile("sim/socket2.bin", otherChip);
      area.writeFile("image.bin", std::string(std::string(refusal.chip) == "93C66" ? 512 : 128, '\x17'));
      const std::vector<std::string> args =
          with(command.args, {command.chipOption, refusal.chip, command.orgOption, refusal.org});
      // A copy has a 93C46 with 8-bit words in socket 2; the others find it empty.
      const std::string socket2 = name == "copy" ? "93C46" : "none";
      const BinaryRun run = batchRun(area, args, {}, {refusal.socket1 + ("," + socket2)});
      EXPECT_EQ(run.exitCode, 5);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "prog93: " + name + ": " + refusal.line + " (--force skips this check)\n");
      EXPECT_EQ(area.readFile("sim/socket1.bin"), chip);
      EXPECT_EQ(area.readFile("sim/socket2.bin"), otherChip);
      EXPECT_FALSE(area.exists("out.bin"));
    }
  }
}

TEST(BatchSafety, ForceSkipsTheProbeAndSaysUnchecked) {
  WorkArea area;
  const BinaryRun run = batchRun(area, {"blank", "--force", "--chip", "93C46", "--org", "8"}, {}, {"none,none"});
  EXPECT_EQ(run.exitCode, 0) << "an empty socket reads as all ones";
  EXPECT_TRUE(mentions(run.out, "128 words in ")) << run.out;
  EXPECT_TRUE(run.out.ends_with(", blank, unchecked\n")) << run.out;
}

// Real signals in the middle of a write and of a read: the frame in progress
// is finished, a write sends EWDS, both CS end low, the trace is whole, no
// file is left behind, and the exit code is 128 + the signal's number.
TEST(BatchSafety, ASignalStopsBetweenWords) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool writing : {true, false}) {
      SCOPED_TRACE(std::string(writing ? "write" : "read") + " stopped by signal " + std::to_string(signal));
      WorkArea area;
      std::string image(512, '\0');
      for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 1);
      area.writeFile("image.bin", image);
      area.writeFile("old.bin", "the old backup");
      // A 3 ms write cycle, and nine read passes, so the signal comes well within the command.
      const std::vector<std::string> args = writing
                                                ? batchArgs({"write", "--socket", "2", "--chip", "93C66", "--org", "8",
                                                             "--settle-ms", "0", "--trace", "trace.vcd", "image.bin"},
                                                            {"93C46,93C66", 3000})
                                                : batchArgs({"read", "--socket", "2", "--chip", "93C66", "--org", "8",
                                                             "--passes", "9", "--trace", "trace.vcd", "old.bin"},
                                                            {"93C46,93C66"});
      const std::set<std::string> before = area.namesIn();
      StartedBinary started = startBinary(area.root(), args);
      // Mid-command: some words written to the chip, or a good part of a read pass traced (the trace
      // file appears only at the end; what the program has written so far shows its progress).
      const auto midway = [&] {
        if (writing) return area.readFile("sim/socket2.bin").substr(0, 8) == image.substr(0, 8);
        return bytesWrittenBy(started.pid()) > 400'000;
      };
      for (int wait = 0; wait < 2000 && !midway(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ::kill(started.pid(), signal);
      const BinaryRun run = finishBinary(started);

      EXPECT_FALSE(run.killedBySignal);
      EXPECT_EQ(run.exitCode, 128 + signal);
      EXPECT_TRUE(mentions(
          run.out, (writing ? "write" : "read") + std::string(" 93C66 with 8-bit words, socket 2: interrupted while ")))
          << run.out;
      const VcdDump trace = readVcd(area.readFile("trace.vcd"));
      EXPECT_EQ(lastLevel(trace, "cs1"), '0');
      EXPECT_EQ(lastLevel(trace, "cs2"), '0');
      EXPECT_TRUE(area.readFile("trace.vcd").ends_with("\n#" + std::to_string(trace.times.back()) + "\n"));
      const std::vector<std::string> frames = framesOf(trace, 2);
      ASSERT_GE(frames.size(), 3u);
      if (writing) {
        EXPECT_EQ(instructionOf(frames.back(), 9), "EWDS");
        EXPECT_EQ(instructionOf(frames[frames.size() - 2], 9), "WRITE");
        EXPECT_EQ(frames[frames.size() - 2].size(), 3u + 9 + 8) << "the last WRITE is whole";
      } else {
        EXPECT_EQ(instructionOf(frames.back(), 9), "READ");
        EXPECT_EQ(frames.back().size(), 3u + 9 + 8) << "the last READ is whole";
        EXPECT_EQ(area.readFile("old.bin"), "the old backup");
      }
      std::set<std::string> after = area.namesIn();
      after.erase("trace.vcd");
      EXPECT_EQ(after, before) << "no file left behind";
    }
  }
}

// The image of the signal tests: 510 of a 93C66's 512 bytes differ from
// an erased chip (bytes 146 and 402 are 0xFF).
std::string signalTestImage() {
  std::string image(512, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 1);
  return image;
}

// Waits until the condition holds, at most ten seconds.
template <typename Condition>
bool waitFor(Condition condition) {
  for (int wait = 0; wait < 10'000; ++wait) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// How far a write came: its report counts what the chip holds. Stopped
// while programming, the words programmed are those the chip now holds of
// the image; stopped after, the programming is whole and the verify tells
// how many words it compared, or the work was complete and the exit code
// still tells of the signal.
TEST(BatchSafety, AnInterruptedWriteCountsTheWordsProgrammedAndThoseCompared) {
  const std::string image = signalTestImage();
  for (const bool duringVerify : {false, true}) {
    SCOPED_TRACE(duringVerify ? "during the verify" : "while programming");
    WorkArea area;
    area.writeFile("image.bin", image);
    StartedBinary started = startBinary(area.root(), batchArgs({"write", "--json", "--socket", "2", "--chip", "93C66",
                                                                "--org", "8", "--settle-ms", "0", "image.bin"},
                                                               {"93C46,93C66", 3000}));
    const auto programmed = [&] {
      const std::string chip = area.readFile("sim/socket2.bin");
      return chip.size() == image.size() && (duringVerify ? chip == image : chip.substr(0, 8) == image.substr(0, 8));
    };
    ASSERT_TRUE(waitFor(programmed));
    ::kill(started.pid(), SIGINT);
    const BinaryRun run = finishBinary(started);
    EXPECT_EQ(run.exitCode, 130) << run.out << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_FALSE(report.contains("words_done"));
    EXPECT_EQ(report["signal"], 2);
    const std::string chip = area.readFile("sim/socket2.bin");
    std::size_t holding = 0;
    for (std::size_t i = 0; i < image.size(); ++i) holding += chip[i] == image[i] && image[i] != '\xFF' ? 1 : 0;
    EXPECT_EQ(report["words_programmed"], holding);
    if (report["result"] == "verified") {
      EXPECT_TRUE(duringVerify) << run.out;
      continue;  // the verify was done before the signal came
    }
    EXPECT_EQ(report["result"], "interrupted");
    EXPECT_EQ(report["interrupted_while"], duringVerify ? "verifying" : "programming") << run.out;
    EXPECT_EQ(report["step_words"], duringVerify ? 512 : 510);
    if (!duringVerify) {
      EXPECT_EQ(report["step_words_done"], holding);
    }
  }
}

// The same as one summary line: what was programmed, then how far the verify came.
TEST(BatchSafety, AnInterruptedVerifySaysWhatWasProgrammedAndWhatCompared) {
  const std::string image = signalTestImage();
  WorkArea area;
  area.writeFile("image.bin", image);
  StartedBinary started = startBinary(area.root(), batchArgs({"write", "--socket", "2", "--chip", "93C66", "--org", "8",
                                                              "--settle-ms", "0", "image.bin"},
                                                             {"93C46,93C66", 3000}));
  ASSERT_TRUE(waitFor([&] { return area.readFile("sim/socket2.bin") == image; }));
  ::kill(started.pid(), SIGTERM);
  const BinaryRun run = finishBinary(started);
  EXPECT_EQ(run.exitCode, 143);
  const std::string head = "write 93C66 with 8-bit words, socket 2: 510 of 512 words programmed";
  EXPECT_TRUE(
      run.out.starts_with(head + "; interrupted while verifying, ") ||
      (run.out.starts_with(head + " in ") && run.out.ends_with(", verified; signal 15 came after the work was done\n")))
      << run.out;
  EXPECT_TRUE(run.out.ends_with(" of 512 words compared\n") || mentions(run.out, "came after the work was done"))
      << run.out;
}

// The first stop signal decides the exit code, also when it comes while the
// command still reads its input (here a pipe that gives nothing yet), and
// when the shell started the program with SIGINT ignored, as it starts a
// background job: the run ends at once, the chip untouched.
TEST(BatchSafety, TheFirstSignalDecidesEvenBeforeThePortIsOpen) {
  struct sigaction ignore {};
  struct sigaction saved {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &saved);
  WorkArea area;
  const std::string chip(128, '\x5A');
  area.writeFile("sim/socket1.bin", chip);
  StartedBinary started =
      startBinary(area.root(), batchArgs({"write", "--chip", "93C46", "--org", "8", "--format", "bin", "-"}), {}, {},
                  {Stream::Fed, Stream::Captured, Stream::Captured});
  ::sigaction(SIGINT, &saved, nullptr);
  // Standard input is being kept in a memory file once the program reads it.
  const std::string fds = "/proc/" + std::to_string(started.pid()) + "/fd";
  const auto readingInput = [&] {
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(fds, failure)) {
      std::error_code unreadable;
      if (std::filesystem::read_symlink(entry.path(), unreadable).string().starts_with("/memfd:standard input"))
        return true;
    }
    return false;
  };
  ASSERT_TRUE(waitFor(readingInput));
  ::kill(started.pid(), SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(started.pid(), SIGTERM);
  const BinaryRun run = finishBinary(started);
  EXPECT_FALSE(run.killedBySignal);
  EXPECT_EQ(run.exitCode, 130);
  EXPECT_EQ(run.err, "prog93: write: interrupted before it began; nothing was changed\n");
  EXPECT_EQ(area.readFile("sim/socket1.bin"), chip);
}

// A chip that never shows ready, and a signal while the program waits for
// it: the signal, not the chip, ended the command, which says so with 128 + N.
TEST(BatchSafety, ASignalDuringAReadyWaitIsAnInterruption) {
  WorkArea area;
  const std::string erased(128, '\xFF');
  area.writeFile("sim/socket2.bin", erased);
  area.writeFile("image.bin", std::string(128, '\x21'));
  StartedBinary started =
      startBinary(area.root(), batchArgs({"write", "--sim-fault", "2:stuck-busy", "--socket", "2", "--chip", "93C46",
                                          "--org", "16", "--all-words", "--trace", "trace.vcd", "image.bin"},
                                         {"93C46,93C46", 1000}));
  // The first word's cycle is over (the chip keeps the word) while its DO stays busy.
  ASSERT_TRUE(waitFor([&] { return area.readFile("sim/socket2.bin") != erased; }));
  ::kill(started.pid(), SIGINT);
  const BinaryRun run = finishBinary(started);
  EXPECT_EQ(run.exitCode, 130) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "write 93C46 with 16-bit words, socket 2: interrupted while programming, 0 of 64 words programmed\n");
  const std::vector<std::string> frames = instructionsOf(area, 2, 6);
  EXPECT_EQ(countOf(frames, "WRITE"), 1u);
  EXPECT_EQ(frames.back(), "EWDS");
}

TEST(BatchSafety, AChipThatNeverSignalsReadyStopsAfterOneWord) {
  WorkArea area;
  area.writeFile("image.bin", std::string(128, '\x21'));
  const BinaryRun write = batchRun(area,
                                   {"write", "--sim-fault", "2:stuck-busy", "--socket", "2", "--chip", "93C46", "--org",
                                    "16", "--trace", "trace.vcd", "image.bin"},
                                   {}, {"93C46,93C46"});
  EXPECT_EQ(write.exitCode, 4);
  EXPECT_TRUE(mentions(write.err, "write failed: the chip in socket 2 never signalled ready after WRITE at 0x0000\n"))
      << write.err;
  EXPECT_TRUE(mentions(write.out, ": 0 of 64 words programmed in ")) << write.out;
  EXPECT_TRUE(write.out.ends_with(" s, FAILED\n")) << write.out;
  const std::vector<std::string> frames = instructionsOf(area, 2, 6);
  EXPECT_EQ(countOf(frames, "WRITE"), 1u) << "no further words";
  EXPECT_EQ(frames.back(), "EWDS");

  const BinaryRun erase =
      batchRun(area, {"erase", "--sim-fault", "1:stuck-busy", "--chip", "93C46", "--org", "8"}, {}, {"93C46,none"});
  EXPECT_EQ(erase.exitCode, 4);
  EXPECT_TRUE(mentions(erase.err, "erase failed: the chip in socket 1 never signalled ready after ERAL\n"))
      << erase.err;
}

TEST(BatchSafety, ReadsThatDifferWriteNoFile) {
  WorkArea area;
  area.writeFile("backup.bin", "the old backup");
  const std::vector<std::string> read = {"read", "--sim-fault", "1:flaky-bit", "--chip", "93C66", "--org", "16"};
  const BinaryRun unstable = batchRun(area, with(read, {"backup.bin"}), {}, {"93C66,none"});
  EXPECT_EQ(unstable.exitCode, 4);
  EXPECT_TRUE(unstable.err.starts_with("unstable read: check the chip's contact and the cable; ")) << unstable.err;
  EXPECT_TRUE(mentions(unstable.err, "\n  0x0")) << "the first addresses with both values: " << unstable.err;
  EXPECT_TRUE(mentions(unstable.out, "reads differ, nothing written")) << unstable.out;
  EXPECT_EQ(area.readFile("backup.bin"), "the old backup");
  EXPECT_EQ(area.namesIn(), (std::set<std::string>{"backup.bin", "data", "setpath.ini", "shots", "sim"}));

  // The JSON object tells the same differences: each address with its word of each pass.
  const BinaryRun json = batchRun(area, with(read, {"--json", "backup.bin"}), {}, {"93C66,none"});
  EXPECT_EQ(json.exitCode, 4);
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["result"], "reads differ, nothing written");
  EXPECT_GT(report["differing"].get<int>(), 0);
  ASSERT_FALSE(report["differences"].empty());
  std::string listed;
  for (const nlohmann::json& difference : report["differences"]) {
    char line[64];
    std::snprintf(line, sizeof line, "  0x%04X  0x%04X  then 0x%04X\n", difference["address"].get<unsigned>(),
                  difference["expected"].get<unsigned>(), difference["read"].get<unsigned>());
    listed += line;
  }
  EXPECT_TRUE(json.err.ends_with(listed)) << json.err << listed;
  EXPECT_TRUE(mentions(json.err, "; " + std::to_string(report["differing"].get<int>()) + " of 256 words differ"))
      << json.err;
  EXPECT_EQ(area.readFile("backup.bin"), "the old backup");

  // A single pass cannot see the fault: it writes what it read.
  EXPECT_EQ(batchRun(area, with(read, {"--passes", "1", "once.bin"}), {}, {"93C66,none"}).exitCode, 0);
  EXPECT_EQ(area.readFile("once.bin").size(), 512u);
  for (const char* passes : {"0", "10"}) {
    EXPECT_EQ(batchRun(area, with(read, {"--passes", passes, "bad.bin"}), {}, {"93C66,none"}).exitCode, 2) << passes;
  }
}

// The plan a write follows, seen in the trace, and what its summary says.
TEST(BatchSafety, WriteProgramsOnlyWhatDiffers) {
  struct Case {
    const char* name;
    std::string chip;  // 128 bytes of a 93C46 with 8-bit words
    std::string image;
    std::vector<std::string> extra;
    std::size_t writes;
    const char* bulk;  // "ERAL", "WRAL" or ""
    const char* summary;
  };
  std::string someWords(128, '\0');
  for (std::size_t i = 0; i < someWords.size(); ++i) someWords[i] = static_cast<char>(i);
  std::string threeChanged = someWords;
  for (const std::size_t address : {3, 64, 127}) threeChanged[address] = '\x5A';
  std::string mostlyErased(128, '\xFF');
  mostlyErased[9] = '\x01';
  const std::vector<Case> cases = {
      {"equal", someWords, someWords, {}, 0, "", "0 of 128 words programmed (already equal) in "},
      {"three words", someWords, threeChanged, {}, 3, "", "3 of 128 words programmed in "},
      {"every word asked", someWords, someWords, {"--all-words"}, 128, "", "128 of 128 words programmed in "},
      {"erased image", someWords, std::string(128, '\xFF'), {}, 0, "ERAL", "128 of 128 words programmed (ERAL) in "},
      {"one value", someWords, std::string(128, '\x5A'), {}, 0, "WRAL", "127 of 128 words programmed (WRAL) in "},
      {"nearly erased",
       someWords,
       mostlyErased,
       {},
       1,
       "ERAL",
       "128 of 128 words programmed (ERAL, then 1 of 128 words) in "},
      {"one word to erase",
       threeChanged,
       threeChanged.substr(0, 127) + '\xFF',
       {},
       1,
       "",
       "1 of 128 words programmed in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkArea area;
    area.writeFile("sim/socket1.bin", c.chip);
    area.writeFile("image.bin", c.image);
    const std::vector<std::string> write{"write",       "--chip", "93C46",   "--org",    "8",
                                         "--settle-ms", "0",      "--trace", "trace.vcd"};
    const BinaryRun run = batchRun(area, with(with(write, c.extra), {"image.bin"}), {}, {"93C46,none"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(mentions(run.out, std::string("write 93C46 with 8-bit words, socket 1: ") + c.summary)) << run.out;
    EXPECT_TRUE(run.out.ends_with(" s, verified\n")) << run.out;
    EXPECT_EQ(area.readFile("sim/socket1.bin"), c.image);
    const std::vector<std::string> frames = instructionsOf(area, 1, 7);
    EXPECT_EQ(countOf(frames, "WRITE"), c.writes);
    EXPECT_EQ(countOf(frames, "ERAL"), std::string(c.bulk) == "ERAL" ? 1u : 0u);
    EXPECT_EQ(countOf(frames, "WRAL"), std::string(c.bulk) == "WRAL" ? 1u : 0u);
    EXPECT_EQ(countOf(frames, "EWEN"), c.writes == 0 && *c.bulk == 0 ? 0u : 1u) << "no EWEN when nothing differs";
    EXPECT_EQ(countOf(frames, "EWDS"), countOf(frames, "EWEN"));
  }
}

// A run that fails at its end, after the command's own work came out right
// (the port broke the chip's timing, a trace that cannot be written), writes
// no output: the old file stays, a stream gets no data, and the summary says
// that nothing was written.
TEST(BatchSafety, ARunThatFailsAtItsEndReplacesNoOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the output file is out.* or "-"
    int exitCode;
    const char* result;      // the JSON result
    long fileSizeBytes = 0;  // the largest file the run may write; 0 no limit
  };
  const std::vector<std::string> tooFast = {"--sim-access-ns", "100", "--socket", "2", "--chip", "93C66", "--org", "8"};
  const std::vector<std::string> timed = {"--chip", "93C46", "--org", "8"};
  const std::vector<Case> cases = {
      {"a read too fast for the chip", with(with({"read", "--force"}, tooFast), {"out.bin"}), 4,
       "timing broken, nothing written"},
      {"a read into a HEX file too fast for the chip", with(with({"read", "--force"}, tooFast), {"out.hex"}), 4,
       "timing broken, nothing written"},
      {"a read to standard output too fast", with(with({"read", "--force", "--format", "bin"}, tooFast), {"-"}), 4,
       "timing broken, nothing written"},
      {"a read whose trace cannot be written", with({"read", "--trace", "t.vcd"}, with(timed, {"out.bin"})), 2, "error",
       1000},
  };
  for (const Case& c : cases) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (json ? " with --json" : ""));
      WorkArea area;
      area.writeFile("out.bin", "OLD\n");
      area.writeFile("out.hex", "OLD\n");
      std::vector<std::string> args = c.args;
      if (json) args.insert(args.begin() + 1, "--json");
      const BinaryRun run = runBinaryRaw(area.root(), batchArgs(args, {"93C46,93C66"}), {}, RunLimits{c.fileSizeBytes});
      EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
      EXPECT_EQ(area.readFile("out.bin"), "OLD\n");
      EXPECT_EQ(area.readFile("out.hex"), "OLD\n");
      const bool toStream = c.args.back() == "-";
      if (toStream) {
        EXPECT_EQ(run.out, "") << "no data on standard output";
      }
      const std::string summary = toStream ? run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1) : run.out;
      if (json) {
        EXPECT_EQ(nlohmann::json::parse(summary)["result"], c.result) << summary;
      } else if (c.exitCode == 4) {
        EXPECT_TRUE(mentions(summary, " s, TIMING BROKEN, nothing written")) << summary;
        EXPECT_TRUE(mentions(run.err, "so the result cannot be trusted")) << run.err;
      }
    }
  }
}

// A signal that comes once the run's outcome is decided (here while the
// summary waits for a full pipe) changes nothing: the file is written, the
// summary tells no signal and the exit code is 0. One that comes before is
// told by both.
TEST(BatchSafety, TheSummaryAndTheExitCodeTellTheSameSignal) {
  WorkArea area;
  area.writeFile("sim/socket1.bin", std::string(128, '\x3C'));
  area.writeFile("out.bin", "OLD\n");
  int summaryPipe[2];
  ASSERT_EQ(::pipe2(summaryPipe, O_CLOEXEC), 0);
  // Full before the program starts: its summary waits until the pipe is read.
  ASSERT_EQ(::fcntl(summaryPipe[1], F_SETFL, O_NONBLOCK), 0);
  const std::string filler(4096, 'f');
  std::size_t filled = 0;
  for (ssize_t put; (put = ::write(summaryPipe[1], filler.data(), filler.size())) > 0;)
    filled += static_cast<std::size_t>(put);
  ASSERT_EQ(::fcntl(summaryPipe[1], F_SETFL, 0), 0);
  std::vector<std::string> args = batchArgs({"read", "--json", "--chip", "93C46", "--org", "8", "out.bin"});
  args.insert(args.begin(), PROG93_BINARY);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(area.root().c_str()) != 0 || ::dup2(summaryPipe[1], STDOUT_FILENO) < 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(summaryPipe[1]);
  // Blocked in the write of its summary: the output file is in place by then.
  EXPECT_TRUE(waitFor([&] { return waitingIn(child) == std::pair<long, long>(SYS_write, STDOUT_FILENO); }));
  ::kill(child, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = ::read(summaryPipe[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(got));
  ::close(summaryPipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_GE(out.size(), filled);
  const nlohmann::json report = nlohmann::json::parse(out.substr(filled));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out.substr(filled);
  EXPECT_FALSE(report.contains("signal")) << out.substr(filled);
  EXPECT_EQ(report["result"], "read");
  EXPECT_EQ(area.readFile("out.bin"), std::string(128, '\x3C'));
}

// A stop during a settle wait ends it at once: the write below would wait
// twice ten seconds (after EWEN and after EWDS) and is given five in all.
TEST(BatchSafety, AStopEndsASettleWaitAtOnce) {
  WorkArea area;
  area.writeFile("image.bin", std::string(128, '\x21'));
  RunLimits limits;
  limits.timeoutSeconds = 5;
  StartedBinary started =
      startBinary(area.root(),
                  batchArgs({"write", "--json", "--settle-ms", "10000", "--chip", "93C46", "--org", "8", "image.bin"},
                            {"93C46,none"}),
                  {}, limits);
  // Past the probe and the first read, into the wait after EWEN.
  const auto sleeping = [&] {
    const long call = waitingIn(started.pid()).first;
    return call == SYS_poll || call == SYS_ppoll || call == SYS_clock_nanosleep || call == SYS_nanosleep;
  };
  ASSERT_TRUE(waitFor(sleeping));
  ::kill(started.pid(), SIGTERM);
  const BinaryRun run = finishBinary(started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 143) << run.out << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["result"], "interrupted");
  EXPECT_EQ(report["interrupted_while"], "programming");
  EXPECT_EQ(report["step_words_done"], 0);
  EXPECT_EQ(report["signal"], SIGTERM);
  EXPECT_EQ(area.readFile("sim/socket1.bin"), std::string(128, '\xFF')) << "no word written after the stop";
}
