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

#include "host/event_log.h"
#include "host/headless/headless_host.h"
#include "host/key_script.h"
#include "host/script_session.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/program_exit.h"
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

platform::Surface BinaryRun::shot(std::string_view name) const {
  return surfaceFromPng(shotsDir + "/" + std::string(name) + ".png");
}

bool BinaryRun::logged(std::string_view line) const {
  for (const std::string& entry : log)
    if (entry == line) return true;
  return false;
}

StartedBinary startBinary(const std::string& dir, const std::vector<std::string>& args, std::string_view stdinText,
                          const RunLimits& limits) {
  char outPattern[] = "/tmp/prog93-out-XXXXXX";
  char errPattern[] = "/tmp/prog93-err-XXXXXX";
  char inPattern[] = "/tmp/prog93-in-XXXXXX";
  const int outFd = ::mkstemp(outPattern);
  const int errFd = ::mkstemp(errPattern);
  const int inFd = ::mkstemp(inPattern);
  if (::write(inFd, stdinText.data(), stdinText.size()) != static_cast<ssize_t>(stdinText.size()))
    ADD_FAILURE() << "cannot prepare standard input";
  ::lseek(inFd, 0, SEEK_SET);

  const ArgumentVector argv(args);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (limits.fileSizeBytes > 0) {
      const rlimit fileSize{static_cast<rlim_t>(limits.fileSizeBytes), static_cast<rlim_t>(limits.fileSizeBytes)};
      ::signal(SIGXFSZ, SIG_IGN);
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(126);
    }
    ::execv(argv.get()[0], argv.get());
    ::_exit(127);
  }
  ::close(outFd);
  ::close(errFd);
  ::close(inFd);
  return {child, outPattern, errPattern, inPattern};
}

BinaryRun finishBinary(const StartedBinary& started) {
  int status = 0;
  ::waitpid(started.pid, &status, 0);
  BinaryRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.killedBySignal = WIFSIGNALED(status);
  run.out = slurp(started.outFile);
  run.err = slurp(started.errFile);
  for (const std::string& file : {started.outFile, started.errFile, started.inFile}) ::unlink(file.c_str());
  return run;
}

BinaryRun runBinaryRaw(const std::string& dir, const std::vector<std::string>& args, std::string_view stdinText,
                       const RunLimits& limits) {
  return finishBinary(startBinary(dir, args, stdinText, limits));
}

std::string standardErrorOnTerminal(const std::string& dir, const std::vector<std::string>& args) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no terminal to run on";
    return {};
  }
  const std::string terminal = ::ptsname(master);
  const ArgumentVector argv(args);
  const pid_t child = ::fork();
  if (child == 0) {
    const int slave = ::open(terminal.c_str(), O_RDWR);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    ::dup2(slave, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(argv.get()[0], argv.get());
    ::_exit(127);
  }
  std::string text;
  char buffer[4096];
  // Reading fails once the program has closed the terminal's other side.
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::waitpid(child, nullptr, 0);
  ::close(master);
  return text;
}

BinaryRun runBinary(const WorkArea& area, std::string_view keys, const std::vector<std::string>& extraArgs,
                    const RunLimits& limits) {
  const std::string keysFile = area.path("keys.txt");
  const std::string logFile = area.path("events.log");
  const std::string screenshot = area.path("final.png");
  area.writeFile("keys.txt", keys);
  std::error_code ignored;
  fs::remove(screenshot, ignored);
  std::vector<std::string> args{"--headless", "--keys", keysFile, "--log", logFile, "--shots", area.shotsDir(),
                                "--sim-dir", area.simDir()};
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
                          const std::function<void()>& procedure) {
  const std::string logFile = area.path("inprocess.log");
  InProcessRun run;
  {
    host::EventLog log;
    log.open(logFile);
    host::ScriptSession session(platform::screen(), host::parseKeyScript(keys), area.shotsDir(), {}, log);
    host::HeadlessHost headless(session);
    platform::SteadyClock clock;
    const platform::Host saved = platform::installedHost();
    platform::installHost(platform::Host{&headless, &headless, &headless, &clock, &port});
    const fs::path here = fs::current_path();
    fs::current_path(area.root());
    try {
      procedure();
    } catch (const platform::ProgramExit& exit) {
      run.exitCode = exit.code;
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
