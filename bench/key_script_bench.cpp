// Key scripts read as streams: parsing speed, and the built program run
// headless on a script of ten million keys, with its own peak memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/program_process.h"
#include "host/key_script.h"

namespace {

constexpr std::size_t kKeys = 10'000'000;

// Ten million plain keys, which the main menu ignores, with a token now and
// then so that the token path is part of the figure.
std::string tenMillionKeys() {
  std::string script;
  script.reserve(kKeys);
  while (script.size() + 8 <= kKeys) script += "xxxx<Tab>";  // the menu ignores Tab too
  return script;
}

// Items per second read from a file, block by block.
void BM_KeyScriptFromFile(benchmark::State& state) {
  const std::string script = tenMillionKeys();
  const int fd = memfd_create("key-script", MFD_CLOEXEC);
  if (fd < 0 || write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
    state.SkipWithError("no file for the script");
    return;
  }
  std::size_t items = 0;
  for (auto _ : state) {
    lseek(fd, 0, SEEK_SET);
    host::KeyScriptReader reader(fd, false, "bench");
    while (reader.next()) ++items;
  }
  close(fd);
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
}
BENCHMARK(BM_KeyScriptFromFile)->Unit(benchmark::kMillisecond);

// The built program on that script from a file: the whole run, and its own peak
// resident memory (counter peak_rss_MB).
void BM_HeadlessTenMillionKeys(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("prog93-bench-keys-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "data");
  std::ofstream(dir / "setpath.ini", std::ios::binary) << (dir / "data").string() << "\r\n";
  std::ofstream(dir / "keys.txt", std::ios::binary) << tenMillionKeys();
  const std::string keys = (dir / "keys.txt").string();
  const std::string simDir = (dir / "sim").string();
  char* args[] = {const_cast<char*>(PROG93_BINARY),
                  const_cast<char*>("--headless"),
                  const_cast<char*>("--keys"),
                  const_cast<char*>(keys.c_str()),
                  const_cast<char*>("--sim-dir"),
                  const_cast<char*>(simDir.c_str()),
                  nullptr};
  std::optional<long> peakKilobytes;
  for (auto _ : state) {
    const std::optional<bench::MeasuredEnd> end = bench::runMeasuredProcess(state, args, dir.c_str());
    if (!end) break;
    if (!WIFEXITED(end->status) || WEXITSTATUS(end->status) != 3)
      state.SkipWithError("the run did not use up its keys");
    if (end->peakKilobytes) peakKilobytes = std::max(peakKilobytes.value_or(0), *end->peakKilobytes);
  }
  std::filesystem::remove_all(dir);
  bench::reportPeak(state, "peak_rss_MB", peakKilobytes);
}
BENCHMARK(BM_HeadlessTenMillionKeys)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peak memory figure is the child's alone: /bin/true started from a
// benchmark process that holds 200 MB shows its own peak of a few MB
// (peak_rss_MB), where wait4 reports the parent's 200 MB as the child's
// (wait4_maxrss_MB).
void BM_PeakMemoryOfAChildAlone(benchmark::State& state) {
  constexpr std::size_t kParentBytes = 200u << 20;
  std::vector<char> parentMemory(kParentBytes, 1);
  benchmark::DoNotOptimize(parentMemory.data());
  char* args[] = {const_cast<char*>("/bin/true"), nullptr};
  std::optional<long> peakKilobytes;
  long wait4Kilobytes = 0;
  for (auto _ : state) {
    const std::optional<bench::MeasuredEnd> end = bench::runMeasuredProcess(state, args, "/");
    if (!end) break;
    if (end->peakKilobytes) peakKilobytes = std::max(peakKilobytes.value_or(0), *end->peakKilobytes);
    pid_t child = 0;
    if (posix_spawn(&child, args[0], nullptr, nullptr, args, environ) != 0) {
      state.SkipWithError("/bin/true could not be started");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    wait4Kilobytes = std::max(wait4Kilobytes, usage.ru_maxrss);
  }
  state.counters["parent_MB"] = static_cast<double>(kParentBytes >> 20);
  bench::reportPeak(state, "peak_rss_MB", peakKilobytes);
  state.counters["wait4_maxrss_MB"] = static_cast<double>(wait4Kilobytes) / 1024;
}
BENCHMARK(BM_PeakMemoryOfAChildAlone)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
