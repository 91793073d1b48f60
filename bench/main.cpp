// Runs the benchmarks several times each and prints the median of every
// figure, with the machine's core count in the header.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Five short runs of each benchmark: enough for a median, and the whole set
// stays within a few minutes.
constexpr const char* kDefaults[] = {"--benchmark_repetitions=5", "--benchmark_min_time=0.1"};

// Shows the median of repeated runs, a single run as it is, and every failure.
class MedianReporter final : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.error_occurred) {
        // Once per benchmark, not once per repetition.
        if (run.benchmark_name() != lastFailure_) shown.push_back(run);
        lastFailure_ = run.benchmark_name();
      } else if (run.repetitions <= 1 || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")) {
        shown.push_back(run);
      }
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

 private:
  std::string lastFailure_;
};

}  // namespace

int main(int argc, char** argv) {
  // The defaults come first so that the same flags given on the command line win.
  std::vector<char*> args{argv[0]};
  for (const char* flag : kDefaults) args.push_back(const_cast<char*>(flag));
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
