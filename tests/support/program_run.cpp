#include "support/program_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "host/event_log.h"
#include "host/headless/headless_host.h"
#include "host/key_script.h"
#include "host/script_session.h"
#include "platform/error.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "shell/shell.h"
#include "support/screen_assert.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The built program and its arguments as execv takes them.
class ArgumentVector {
 public:
  explicit ArgumentVector(const std::vector<std::string>& args) : text_{PROG93_BINARY} {
    text_.insert(text_.end(), args.begin(), args.end());
    for (std::string& arg : text_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
  }
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;

  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};

}  // namespace

WorkArea::WorkArea() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/prog93-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  root_ = pattern;
  for (const char* dir : {"data", "sim", "shots"}) fs::create_directories(path(dir));
  writeSetpath(dataDir() + "\r\n");
}

WorkArea::~WorkArea() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

void WorkArea::writeFile(std::string_view relative, std::string_view contents) const {
  const fs::path target = path(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string WorkArea::readFile(std::string_view relative) const { return slurp(path(relative)); }

bool WorkArea::exists(std::string_view relative) const { return fs::exists(path(relative)); }

std::set<std::string> WorkArea::namesIn(std::string_view relative) const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path(relative))) names.insert(entry.path().filename().string());
  return names;
}

platform::Surface BinaryRun::shot(std::string_view name) const {
  return surfaceFromPng(shotsDir + "/" + std::string(name) + ".png");
}

bool BinaryRun::logged(std::string_view line) const {
  for (const std::string& entry : log)
    if (entry == line) return true;
  return false;
}

namespace {

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A file made for the program's descriptor, open for the test as well.
int temporaryFile(std::string& path) {
  char pattern[] = "/tmp/prog93-run-XXXXXX";
  const int fd = ::mkostemp(pattern, O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot make a temporary file");
  path = pattern;
  return fd;
}

// The descriptor the program gets for this stream, made in the test: -1 for
// none. Sets the started program's file, its Fed input or its terminal.
int prepare(Stream stream, std::string_view stdinText, std::string& file, int& input, int& terminal) {
  switch (stream) {
    case Stream::Given: {
      const int fd = temporaryFile(file);
      if (::write(fd, stdinText.data(), stdinText.size()) != static_cast<ssize_t>(stdinText.size()))
        ADD_FAILURE() << "cannot prepare standard input";
      ::lseek(fd, 0, SEEK_SET);
      return fd;
    }
    case Stream::Captured: return temporaryFile(file);
    case Stream::Closed: return -1;
    case Stream::BrokenPipe: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
      ::close(ends[0]);
      return ends[1];
    }
    case Stream::Fed: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
      input = ends[1];
      return ends[0];
    }
    case Stream::Empty: return ::open("/dev/null", O_RDWR | O_CLOEXEC);
    case Stream::Full: return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Stream::Terminal: {
      terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        ADD_FAILURE() << "no terminal to run on";
        closeIfOpen(terminal);
        return -1;
      }
      return ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
  }
  return -1;
}

}  // namespace

StartedBinary::StartedBinary(StartedBinary&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)),
      terminal_(std::exchange(other.terminal_, -1)),
      deadline_(other.deadline_) {
  for (int i = 0; i < 3; ++i) files_[i] = std::exchange(other.files_[i], {});
}

StartedBinary::~StartedBinary() {
  closeIfOpen(input_);
  closeIfOpen(terminal_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (const std::string& file : files_)
    if (!file.empty()) ::unlink(file.c_str());
}

StartedBinary startBinary(const std::string& dir, const std::vector<std::string>& args, std::string_view stdinText,
                          const RunLimits& limits, const StandardStreams& streams) {
  StartedBinary started;
  const Stream kinds[3] = {streams.in, streams.out, streams.err};
  int fds[3];
  for (int i = 0; i < 3; ++i)
    fds[i] = prepare(kinds[i], stdinText, started.files_[i], started.input_, started.terminal_);
  // Feeding a program that has ended fails as a write, not as a signal.
  if (started.input_ >= 0) ::signal(SIGPIPE, SIG_IGN);
  if (limits.timeoutSeconds > 0)
    started.deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(limits.timeoutSeconds);

  const ArgumentVector argv(args);
  started.pid_ = ::fork();
  if (started.pid_ == 0) {
    // Moved out of the way first, so that dup2 onto 0..2 clobbers none of them.
    int high[3];
    for (int i = 0; i < 3; ++i) high[i] = fds[i] >= 0 ? ::fcntl(fds[i], F_DUPFD_CLOEXEC, 10) : -1;
    for (int i = 0; i < 3; ++i) {
      if (high[i] >= 0)
        ::dup2(high[i], i);
      else
        ::close(i);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (limits.fileSizeBytes > 0) {
      const rlimit fileSize{static_cast<rlim_t>(limits.fileSizeBytes), static_cast<rlim_t>(limits.fileSizeBytes)};
      ::signal(SIGXFSZ, SIG_IGN);
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(126);
    }
    ::signal(SIGPIPE, SIG_DFL);  // the test may ignore it, and an ignored signal stays so across exec
    ::execv(argv.get()[0], argv.get());
    ::_exit(127);
  }
  for (int& fd : fds) closeIfOpen(fd);
  return started;
}

BinaryRun finishBinary(StartedBinary& started) {
  BinaryRun run;
  if (started.terminal_ >= 0) {
    char buffer[4096];
    // Reading fails once the program has closed the terminal's other side.
    for (ssize_t got; (got = ::read(started.terminal_, buffer, sizeof buffer)) > 0;)
      run.err.append(buffer, static_cast<std::size_t>(got));
  }
  closeIfOpen(started.input_);

  const bool limited = started.deadline_ != std::chrono::steady_clock::time_point{};
  int status = 0;
  rusage usage{};
  while (::wait4(started.pid_, &status, limited ? WNOHANG : 0, &usage) == 0) {
    if (std::chrono::steady_clock::now() > started.deadline_) {
      run.timedOut = true;
      ::kill(started.pid_, SIGKILL);
      ::wait4(started.pid_, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  started.pid_ = -1;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.killedBySignal = WIFSIGNALED(status);
  run.peakRssKilobytes = usage.ru_maxrss;
  if (!started.files_[1].empty()) run.out = slurp(started.files_[1]);
  if (!started.files_[2].empty()) run.err = slurp(started.files_[2]);
  return run;
}

BinaryRun runBinaryRaw(const std::string& dir, const std::vector<std::string>& args, std::string_view stdinText,
                       const RunLimits& limits, const StandardStreams& streams) {
  StartedBinary started = startBinary(dir, args, stdinText, limits, streams);
  return finishBinary(started);
}

std::string standardErrorOnTerminal(const std::string& dir, const std::vector<std::string>& args) {
  return runBinaryRaw(dir, args, {}, {}, {Stream::Empty, Stream::Empty, Stream::Terminal}).err;
}

BinaryRun runBinary(const WorkArea& area, std::string_view keys, const std::vector<std::string>& extraArgs,
                    const RunLimits& limits) {
  const std::string keysFile = area.path("keys.txt");
  const std::string logFile = area.path("events.log");
  const std::string screenshot = area.path("final.png");
  area.writeFile("keys.txt", keys);
  std::error_code ignored;
  fs::remove(screenshot, ignored);
  std::vector<std::string> args{"--headless", "--keys",        keysFile,    "--log",      logFile,
                                "--shots",    area.shotsDir(), "--sim-dir", area.simDir()};
  // Under a file size limit the screenshot could not be written whole.
  if (limits.fileSizeBytes == 0) args.insert(args.end(), {"--screenshot", screenshot});
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  BinaryRun run = runBinaryRaw(area.root(), args, {}, limits);
  run.log = lines(slurp(logFile));
  run.shotsDir = area.shotsDir();
  if (fs::exists(screenshot)) {
    run.screen = surfaceFromPng(screenshot);
    run.hasScreen = true;
  }
  return run;
}

InProcessRun runInProcess(const WorkArea& area, std::string_view keys, platform::ParallelPort& port) {
  return runInProcess(area, keys, port, runProgram);
}

InProcessRun runInProcess(const WorkArea& area, std::string_view keys, platform::ParallelPort& port,
                          const std::function<void(Microwire& adapter)>& procedure) {
  const std::string logFile = area.path("inprocess.log");
  InProcessRun run;
  {
    host::EventLog log;
    log.open(logFile);
    host::ScriptSession session(platform::screen(), host::KeyScriptReader(keys), area.shotsDir(), {}, log);
    host::HeadlessHost headless(session);
    platform::SteadyClock clock;
    const platform::Host saved = platform::installedHost();
    platform::installHost(platform::Host{&headless, &headless, &headless, &clock, &port});
    Microwire adapter(port, clock);
    const fs::path here = fs::current_path();
    fs::current_path(area.root());
    try {
      procedure(adapter);
    } catch (const platform::ProgramExit& exit) {
      run.exitCode = exit.code;
    } catch (const platform::Error& fatal) {
      run.exitCode = fatal.exitCode();
    }
    fs::current_path(here);
    platform::installHost(saved);
  }
  run.log = lines(slurp(logFile));
  return run;
}

const platform::Surface& startupScreen() {
  static const platform::Surface screen = [] {
    WorkArea area;
    return runBinary(area, "").screen;
  }();
  return screen;
}

}  // namespace testsupport
