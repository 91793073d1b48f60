// The built program as a process: stop signals, closed standard descriptors,
// pipes nobody reads, and key scripts far longer than memory should hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "host/standard_streams.h"
#include "support/child_process.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/vcd_frames.h"
#include "support/vcd_reader.h"

using namespace testsupport;

namespace {

std::vector<std::string> headlessArgs(const WorkArea& area, const std::string& keys) {
  return {"--headless",
          "--keys",
          keys,
          "--log",
          area.path("events.log"),
          "--screenshot",
          area.path("final.png"),
          "--shots",
          area.shotsDir(),
          "--sim-dir",
          area.simDir(),
          "--trace",
          area.path("trace.vcd")};
}

// SIGHUP, SIGINT and SIGTERM while the program waits for its next key end it
// as a closed window does: exit 0, the chips deselected, the final
// screenshot written, "exit 0" last in the event log.
TEST(StopSignals, EndTheHeadlessProgramAtItsWaitForAKey) {
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    WorkArea area;
    ChildSetup setup{area.root(), headlessArgs(area, "-"), Stream::Fed};
    setup.whileRunning = [&](int input, pid_t child) {
      // In the console with "EW" typed, then a wait for the next key on the pipe.
      ASSERT_TRUE(writeAll(input, "<Enter>EW<shot typed>"));
      ASSERT_TRUE(waitForLine(area.path("events.log"), "shot typed"));
      ::kill(child, signal);
    };
    const ChildResult run = runChild(setup);
    const char* name = ::strsignal(signal);
    EXPECT_EQ(run.exitCode, 0) << name;
    EXPECT_EQ(run.err, "") << name;
    EXPECT_EQ(area.readFile("events.log"), "shot typed\nexit 0\n") << name;
    EXPECT_TRUE(textAt(surfaceFromPng(area.path("final.png")), 65, 115, "EW", platform::colour::kWhite)) << name;
    const VcdDump trace = readVcd(area.readFile("trace.vcd"));
    EXPECT_EQ(lastLevel(trace, "cs1"), '0') << name;
    EXPECT_EQ(lastLevel(trace, "cs2"), '0') << name;
  }
}

// True once the process has its handler of signal installed (SigCgt).
bool catches(pid_t process, int signal) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

// A FIFO nobody opens as the key script or as the event log: the program
// waits for the other end as for a key, and the three signals end that wait
// as they end the wait for a key (an open restarted after the handler would
// wait on until SIGKILL).
TEST(StopSignals, EndTheWaitForTheOtherEndOfAFifo) {
  for (const char* fifo : {"--keys", "--log"}) {
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
      const std::string what = std::string(fifo) + " FIFO, " + ::strsignal(signal);
      WorkArea area;
      ASSERT_EQ(::mkfifo(area.path("fifo").c_str(), 0644), 0);
      area.writeFile("keys.txt", "<Down>");
      const bool keysFromFifo = std::string(fifo) == "--keys";
      StartedBinary started =
          startBinary(area.root(),
                      {"--headless", "--sim-dir", "sim", "--keys", keysFromFifo ? "fifo" : "keys.txt", "--log",
                       keysFromFifo ? "events.log" : "fifo"},
                      {}, RunLimits{.timeoutSeconds = 20}, kErrorOnly);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!catches(started.pid(), signal) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // on to the FIFO
      ::kill(started.pid(), signal);
      const BinaryRun run = finishBinary(started);
      EXPECT_FALSE(run.timedOut) << what;
      EXPECT_FALSE(run.killedBySignal) << what;
      EXPECT_EQ(run.exitCode, 0) << what;
      EXPECT_EQ(run.err, "") << what;
    }
  }
}

// With standard error closed, or all three standard descriptors, the files
// the program opens do not take their numbers: a report meant for standard
// error (a screenshot that cannot be written) lands in none of them.
TEST(StandardDescriptors, ClosedOnesLendTheirNumbersToNoFile) {
  const std::string keys = "<shot x><Down>";
  for (const bool allClosed : {false, true}) {
    WorkArea area;
    area.writeFile("keys.txt", keys);
    ::rmdir(area.shotsDir().c_str());
    ChildSetup setup{area.root(), headlessArgs(area, allClosed ? area.path("keys.txt") : "-"),
                     allClosed ? Stream::Closed : Stream::Fed, allClosed ? Stream::Closed : Stream::Captured,
                     Stream::Closed};
    if (!allClosed) setup.whileRunning = [&](int input, pid_t) { EXPECT_TRUE(writeAll(input, keys)); };
    const ChildResult run = runChild(setup);
    EXPECT_EQ(run.exitCode, 2) << allClosed;
    EXPECT_EQ(area.readFile("events.log"), "end-of-keys\nexit 2\n") << allClosed;
    EXPECT_EQ(area.readFile("trace.vcd").find("prog93:"), std::string::npos) << allClosed;
    EXPECT_EQ(readVcd(area.readFile("trace.vcd")).wires.size(), 10u) << allClosed;
    EXPECT_EQ(area.readFile("keys.txt"), keys) << allClosed;
  }
}

// The same in a child of the test, which unlike the sanitizer build of the
// program opens nothing of its own before: each closed descriptor is
// /dev/null afterwards, and the next file opened gets a number above 2.
TEST(StandardDescriptors, EachClosedOneIsDevNullAfterwards) {
  for (const std::vector<int>& closed : {std::vector<int>{2}, std::vector<int>{0, 2}, std::vector<int>{0, 1, 2}}) {
    const pid_t child = ::fork();
    if (child == 0) {
      for (const int fd : closed) ::close(fd);
      host::openClosedStandardDescriptors();
      bool right = true;
      for (const int fd : closed) {
        char target[64] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        right = right && ::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "/dev/null";
      }
      const int next = ::open("/dev/null", O_RDONLY);
      ::_exit(right && next > 2 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << closed.size() << " closed";
  }
}

// A report written to a pipe that nobody reads fails as a write; the program
// ends with the exit code of its work, not killed by SIGPIPE.
TEST(BrokenPipes, AReportNobodyReadsLeavesTheExitCodeAsItIs) {
  WorkArea area;
  area.writeFile("keys.txt", "<shot x>");
  ::rmdir(area.shotsDir().c_str());
  struct Case {
    std::vector<std::string> args;
    Stream out, err;
    int exitCode;
  };
  const Case cases[] = {
      {{"--no-such-option"}, Stream::Captured, Stream::BrokenPipe, 2},
      {headlessArgs(area, area.path("keys.txt")), Stream::BrokenPipe, Stream::BrokenPipe, 2},
      {{"--headless", "--port", "ppdev:" + area.path("parport9")}, Stream::Captured, Stream::BrokenPipe, 2},
  };
  for (const Case& c : cases) {
    const ChildResult run = runChild(ChildSetup{area.root(), c.args, Stream::Empty, c.out, c.err});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0];
  }
  ::unlink(area.path("setpath.ini").c_str());
  const ChildResult noSetpath =
      runChild(ChildSetup{area.root(), {"--headless"}, Stream::Empty, Stream::BrokenPipe, Stream::Captured});
  EXPECT_EQ(noSetpath.exitCode, 1);  // its message went nowhere
}

// What the help, the version and the lists print is the command's output: one
// that cannot be written fails as a subcommand's data does, in one line, exit 2.
TEST(StandardOutput, HelpVersionAndListsThatCannotBeWrittenAreExitTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string command;  // what the line names
  };
  const Case cases[] = {
      {{"--help"}, ""},
      {{"--version"}, ""},
      {{"help"}, ""},
      {{"help", "read"}, "read"},
      {{"write", "--help"}, "write"},
      {{"help", "list"}, "list"},
      {{"list"}, "list"},
      {{"list", "--ports"}, "list"},
      {{"-l"}, "list"},
  };
  const struct {
    Stream out;
    const char* reason;
  } outputs[] = {{Stream::Full, "No space left on device"},
                 {Stream::Closed, "Bad file descriptor"},
                 {Stream::BrokenPipe, "Broken pipe"}};
  WorkArea area;
  for (const Case& c : cases) {
    for (const auto& output : outputs) {
      SCOPED_TRACE(c.args.back() + " to " + output.reason);
      const ChildResult run = runChild(ChildSetup{area.root(), c.args, Stream::Empty, output.out, Stream::Captured});
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.err, "prog93: " + (c.command.empty() ? "" : c.command + ": ") +
                             "cannot write standard output: " + output.reason + "\n");
    }
    EXPECT_EQ(runChild(ChildSetup{area.root(), c.args}).exitCode, 0);
  }
}

// A screenshot, trace or event log that cannot be written fails the run as a
// fatal file error does, whether the program was ended or its keys ran out:
// exit 2, and one line naming the file after what the run told before.
TEST(RunOutputs, OneThatCannotBeWrittenIsExitTwo) {
  struct Case {
    const char* output;
    std::vector<std::string> args;
    std::string keysBefore;
    const char* line;
  };
  const Case cases[] = {
      {"a key script's screenshot",
       {"--shots", "missing"},
       "<shot x>",
       "prog93: cannot write screenshot missing/x.png\n"},
      {"the final screenshot",
       {"--screenshot", "missing/final.png"},
       "",
       "prog93: cannot write screenshot missing/final.png\n"},
      {"the trace",
       {"--trace", "/dev/full"},
       "",
       "prog93: cannot write trace file /dev/full: No space left on device\n"},
      {"the event log",
       {"--log", "/dev/full"},
       "",
       "prog93: cannot write event log /dev/full: No space left on device\n"},
  };
  for (const Case& c : cases) {
    for (const std::string ending : {"<Up><Enter>", ""}) {
      SCOPED_TRACE(std::string(c.output) + (ending.empty() ? ", the keys run out" : ", the program ended"));
      WorkArea area;
      area.writeFile("keys.txt", c.keysBefore + ending);
      std::vector<std::string> args = {"--headless", "--keys", "keys.txt", "--sim-dir", "sim"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const BinaryRun run = runBinaryRaw(area.root(), args);
      EXPECT_EQ(run.exitCode, 2);
      const std::string ranOut =
          ending.empty() ? "prog93: the key script ran out while the program waited for a key\n" : "";
      EXPECT_EQ(run.err, ranOut + c.line);
    }
  }
}

// Key scripts are read as they are used: a million keys from a file or from
// standard input cost no more memory than one.
TEST(KeyScriptStream, AMillionKeysCostNoMoreMemoryThanOne) {
  WorkArea area;
  const std::string keys(1'000'000, 'x');  // the main menu ignores them
  area.writeFile("one.txt", "x");
  area.writeFile("million.txt", keys);
  const auto run = [&](const std::string& script, Stream in, std::string_view fed = {}) {
    ChildSetup setup{area.root(), {"--headless", "--keys", script, "--sim-dir", area.simDir()}, in};
    if (in == Stream::Fed) setup.whileRunning = [&](int input, pid_t) { EXPECT_TRUE(writeAll(input, fed)); };
    const ChildResult result = runChild(setup);
    EXPECT_EQ(result.exitCode, 3) << script << result.err;
    return result.peakRssKilobytes;
  };
  const long one = run(area.path("one.txt"), Stream::Empty);
  constexpr long kSlackKilobytes = 16 * 1024;  // a million items in memory took over 40 MB
  EXPECT_LT(run(area.path("million.txt"), Stream::Empty), one + kSlackKilobytes);
  EXPECT_LT(run("-", Stream::Fed, keys), one + kSlackKilobytes);
}

// A bad token is a usage error before the program starts wherever the whole
// script can be read first (a file, also as standard input); in a pipe it
// is met only when the program reaches it, and ends the run there as the
// fatal stop.
TEST(KeyScriptStream, ABadTokenIsRefusedBeforeTheStartOrWhereTheRunMeetsIt) {
  WorkArea area;
  const std::string script = std::string(100'000, 'x') + "<Foo>";
  area.writeFile("bad.txt", script);
  const BinaryRun fromFile = runBinary(area, script);
  EXPECT_EQ(fromFile.exitCode, 2);
  EXPECT_EQ(fromFile.err.find("prog93: unknown key token <Foo>. See 'prog93 --help'.\n"), 0u) << fromFile.err;
  EXPECT_TRUE(fromFile.log.empty());
  const BinaryRun fromRedirect = runBinaryRaw(area.root(), {"--headless", "--keys", "-"}, script);
  EXPECT_EQ(fromRedirect.exitCode, 2);
  EXPECT_EQ(fromRedirect.err.find("prog93: unknown key token <Foo>. See 'prog93 --help'.\n"), 0u) << fromRedirect.err;

  ChildSetup setup{area.root(), headlessArgs(area, "-"), Stream::Fed};
  setup.whileRunning = [&](int input, pid_t) { writeAll(input, "<Down><shot moved>" + script); };
  const ChildResult fromPipe = runChild(setup);
  EXPECT_EQ(fromPipe.exitCode, 2);
  EXPECT_EQ(fromPipe.err, "prog93: unknown key token <Foo>\n");
  EXPECT_EQ(area.readFile("events.log"), "shot moved\nexit 2\n");
  EXPECT_TRUE(sameSurface(surfaceFromPng(area.path("final.png")), surfaceFromPng(area.shotsDir() + "/moved.png")));
}

// A screenshot goes into the --shots folder and nowhere else: a name that is
// not a plain file name there is a bad token, refused before the start.
TEST(KeyScriptStream, AScreenshotNameThatLeavesTheShotsFolderIsRefusedBeforeTheStart) {
  for (const std::string& name : {std::string("../x"), std::string("sub/x"), std::string("/x"), std::string(".."),
                                  std::string("."), std::string("x\0y", 3)}) {
    SCOPED_TRACE(name);
    WorkArea area;
    ::mkdir(area.path("shots/sub").c_str(), 0755);
    const BinaryRun run = runBinary(area, "<Down><shot " + name + "><Esc>");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.starts_with("prog93: bad screenshot name ")) << run.err;
    EXPECT_TRUE(run.log.empty());
    EXPECT_EQ(area.namesIn("shots"), std::set<std::string>{"sub"});
    EXPECT_TRUE(area.namesIn("shots/sub").empty());
    EXPECT_FALSE(area.exists("x.png"));
  }
}

// Bytes of a key script and of its name reach standard error visible and
// harmless: an escape sequence and a bell as the shell would quote them,
// a newline in a name on the same line.
TEST(KeyScriptStream, ItsBytesAndItsNameAreShownQuotedOnOneLine) {
  WorkArea area;
  area.writeFile("keys.txt", "<Down><\x1b[2J\x07>");
  const BinaryRun token = runBinaryRaw(area.root(), {"--headless", "--keys", "keys.txt"});
  EXPECT_EQ(token.exitCode, 2);
  EXPECT_EQ(token.err, "prog93: unknown key token <$'\\033''[2J'$'\\a'>. See 'prog93 --help'.\n");
  const BinaryRun name = runBinaryRaw(area.root(), {"--headless", "--keys", "no\nsuch"});
  EXPECT_EQ(name.exitCode, 2);
  EXPECT_EQ(name.err,
            "prog93: cannot read key script 'no'$'\\n''such': No such file or directory. See 'prog93 --help'.\n");
}

}  // namespace
