// Running the program under test: in a temporary working area, as the built
// binary (end to end) or in this process on a headless host.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port.h"
#include "platform/surface.h"
#include "programmer/microwire.h"

namespace testsupport {

// A temporary directory holding setpath.ini (naming its data/ directory),
// data/ for the data files, sim/ for the simulated chips and shots/ for
// screenshots. Removed with everything in it when the object goes.
class WorkArea {
 public:
  WorkArea();
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }
  std::string dataDir() const { return path("data"); }
  std::string simDir() const { return path("sim"); }
  std::string shotsDir() const { return path("shots"); }

  void writeFile(std::string_view relative, std::string_view contents) const;
  std::string readFile(std::string_view relative) const;  // empty when missing
  bool exists(std::string_view relative) const;
  // The names in a directory of the area (its root when none is given).
  std::set<std::string> namesIn(std::string_view relative = ".") const;
  // Replaces setpath.ini with these bytes exactly.
  void writeSetpath(std::string_view contents) const { writeFile("setpath.ini", contents); }

 private:
  std::string root_;
};

struct BinaryRun {
  int exitCode = -1;  // 128 + N also when signal N ended the program (see killedBySignal)
  bool killedBySignal = false;
  bool timedOut = false;         // killed after the time RunLimits allowed
  long peakRssKilobytes = 0;     // the largest resident size the program reached
  std::string out;               // standard output
  std::string err;               // standard error
  std::vector<std::string> log;  // the event log, one entry a line
  platform::Surface screen;      // the --screenshot written at the end
  bool hasScreen = false;
  std::string shotsDir;

  // The <shot name> screenshot of the run.
  platform::Surface shot(std::string_view name) const;
  // True when the log holds this line.
  bool logged(std::string_view line) const;
};

// Limits the program runs under.
struct RunLimits {
  // Largest file the program may write, in bytes (0: no limit). A write past
  // it fails as on a full disk: SIGXFSZ is ignored, so the write reports EFBIG.
  // Such a run writes no --screenshot; keep shots out of its key script too.
  long fileSizeBytes = 0;
  // Seconds from the start after which finishBinary kills the program (0: no limit).
  int timeoutSeconds = 0;
};

// What a standard descriptor of the program is.
enum class Stream {
  Given,       // standard input: a file holding the stdinText
  Captured,    // standard output or error: a file, read back afterwards
  Closed,      // no descriptor at all
  BrokenPipe,  // a pipe whose reading end is closed
  Fed,         // standard input: a pipe the test writes to (StartedBinary::input)
  Empty,       // /dev/null: nothing to read, and what is written goes nowhere
  Terminal,    // standard error: a terminal, read back until the program ends
  Full,        // standard output or error: /dev/full, where every write fails with ENOSPC
};

struct StandardStreams {
  Stream in = Stream::Given;
  Stream out = Stream::Captured;
  Stream err = Stream::Captured;
};

// As a program started in the background: only standard error is kept.
inline constexpr StandardStreams kErrorOnly{Stream::Empty, Stream::Empty, Stream::Captured};

// Runs the built program headless in the work area's root with the key
// script. Adds --headless, --keys, --log, --screenshot, --shots and --sim-dir
// (the work area's sim/) in front of extraArgs.
BinaryRun runBinary(const WorkArea& area, std::string_view keys, const std::vector<std::string>& extraArgs = {},
                    const RunLimits& limits = {});

class StartedBinary;

// Runs the built program with exactly these arguments in directory dir.
BinaryRun runBinaryRaw(const std::string& dir, const std::vector<std::string>& args, std::string_view stdinText = {},
                       const RunLimits& limits = {}, const StandardStreams& streams = {});

// Starts the built program as runBinaryRaw does; finishBinary closes a Fed
// input, waits for the program (killing it after limits.timeoutSeconds) and
// collects what it wrote.
StartedBinary startBinary(const std::string& dir, const std::vector<std::string>& args, std::string_view stdinText = {},
                          const RunLimits& limits = {}, const StandardStreams& streams = {});
BinaryRun finishBinary(StartedBinary& started);

// The built program started and not yet waited for. One that goes unfinished
// (an assertion gave up on it) is killed; its files are removed either way.
class StartedBinary {
 public:
  StartedBinary(StartedBinary&& other) noexcept;
  StartedBinary& operator=(StartedBinary&&) = delete;
  ~StartedBinary();

  pid_t pid() const { return pid_; }
  // The writing end of a Fed standard input; -1 for any other.
  int input() const { return input_; }

 private:
  StartedBinary() = default;
  friend StartedBinary startBinary(const std::string&, const std::vector<std::string>&, std::string_view,
                                   const RunLimits&, const StandardStreams&);
  friend BinaryRun finishBinary(StartedBinary&);

  pid_t pid_ = -1;
  int input_ = -1;
  int terminal_ = -1;                                 // the test's side of a Terminal standard error
  std::string files_[3];                              // the file behind each Given or Captured descriptor
  std::chrono::steady_clock::time_point deadline_{};  // none when left at the epoch
};

// Runs the built program in dir with standard error on a terminal (standard
// input and output on /dev/null) and returns what it wrote there.
std::string standardErrorOnTerminal(const std::string& dir, const std::vector<std::string>& args);

struct InProcessRun {
  int exitCode = -1;  // -1 when the procedure returned
  std::vector<std::string> log;
};

// Runs the program in this process on a headless host with the given port,
// in the work area's root; the surface is platform::screen() afterwards and
// the program's globals keep their final values.
InProcessRun runInProcess(const WorkArea& area, std::string_view keys, platform::ParallelPort& port);
// The same for one procedure of the program, such as a single screen, on
// the adapter of that port.
InProcessRun runInProcess(const WorkArea& area, std::string_view keys, platform::ParallelPort& port,
                          const std::function<void(Microwire& adapter)>& procedure);

// The screen right after start-up: the reference for "back as it was".
const platform::Surface& startupScreen();

}  // namespace testsupport
