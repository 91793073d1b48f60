// How a batch command tells what it did: one summary line, or one JSON
// object with --json, and the diagnostics (difference lists, warnings) on
// standard error. The summary goes to standard output unless the command's
// data does; then to standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "batch/batch_request.h"
#include "batch/chip_loops.h"
#include "batch/image_files.h"
#include "platform/error.h"

namespace batch {

// "read", "write", ... as the command line names the command.
const char* commandName(Command command);

// How far a command came before a stop signal: the step it was in, and the
// words of that step done.
struct Interruption {
  std::string step;       // "reading", "reading the chip first", "programming", "verifying", "checking", "erasing"
  std::size_t done = 0;   // words of the step done
  std::size_t total = 0;  // words the step goes over
};

// What one command on a chip did.
struct ChipReport {
  ChipTarget target;
  bool found = false;  // the probe named target's chip
  std::uint8_t socket = 1;
  ChipTarget toTarget;              // copy: the target chip
  bool toFound = false;             // the probe named toTarget's chip
  std::uint8_t toSocket = 0;        // copy: the target socket; 0 for every other command
  std::size_t words = 0;            // words the command went over
  bool programming = false;         // write, copy: the summary tells the words programmed
  bool programmed = false;          // the programming step is complete
  std::size_t wordsProgrammed = 0;  // words whose contents the command changed on the chip
  std::string how;                  // how they were programmed: " (ERAL)", ...
  std::string result;               // "verified", "failed", "blank", "interrupted", ...
  std::string file;                 // the file read or written, as the command line names it; "-" a stream
  Comparison differences;           // of a failed check
  Interruption interruption;        // of result "interrupted"
};

// The JSON object of a report as one line; a text that is not UTF-8 (a
// file name) has each byte that breaks it replaced by U+FFFD.
std::string jsonLine(const nlohmann::ordered_json& object);

// The JSON object of a command that failed: its name, "result":"error",
// the reason as its error line gives it, and the exit code.
std::string errorJsonLine(std::string_view command, const std::string& message, int exitCode);

// Where a command's summary goes: standard output unless the command's data
// does; then standard error.
std::FILE* summaryStreamOf(const BatchRequest& request);

// How a run ended, as its summary tells it: decided once the command's work
// and every check after it are over, so that the summary, the output file
// and the exit code agree.
struct RunEnd {
  int workCode = 0;           // the command's own exit code
  int code = 0;               // the run's
  int signal = 0;             // the stop signal the run tells of; 0 none
  bool timingBroken = false;  // the port's accesses broke the chip's datasheet timing
  bool holdsOutput = false;   // the command had an output file to write
};

// Where a run's reports go out, and the first of them that could not be
// written: the run then ends with exit code 2 if its work succeeded. It
// outlives the command, so a failure is told even when the command throws.
// A command leaves its summary, its output file and its failure here; the
// run's end (batch::concludeBatch) writes them once the outcome is known.
class ReportStreams {
 public:
  using Summary = std::function<void(const RunEnd&)>;

  // Writes the line and its end at once.
  void printLine(std::FILE* out, const std::string& line);
  // Pushes out what a command printed on standard output (a table, the
  // probe's answers).
  void flushStandardOutput();
  const std::optional<platform::Error>& writeFailure() const { return writeFailure_; }

  void holdSummary(Summary summary) { summary_ = std::move(summary); }
  // The writing of the command's output file, done only when the run succeeds.
  void holdOutput(std::function<void()> write) { output_ = std::move(write); }
  // A failure that ends the command: its error line (on standard error), its
  // reason and its exit code, told at the end in place of the summary.
  void holdFailure(std::string line, std::string reason, int exitCode) {
    failure_ = Failure{std::move(line), std::move(reason), exitCode};
  }

  // What the command left, for the run's end.
  bool holdsOutput() const { return static_cast<bool>(output_); }
  void writeOutput() const { output_(); }
  std::optional<int> failureExitCode() const { return failure_ ? std::optional(failure_->exitCode) : std::nullopt; }
  // The failure's line on standard error and, when json, its JSON object
  // on out, after the summary line of work the failure left standing;
  // else the summary, if the command left one.
  void tellOutcome(const RunEnd& end, bool json, std::string_view command, std::FILE* out);

 private:
  struct Failure {
    std::string line;
    std::string reason;
    int exitCode;
  };

  void keepFirst(const std::string& reason);

  std::optional<platform::Error> writeFailure_;
  Summary summary_;
  std::function<void()> output_;
  std::optional<Failure> failure_;
};

class Reporter {
 public:
  // Starts the command's clock; its lines go out through streams at the
  // run's end, noting what the wiring of adapter (none: no chip) leaves out.
  Reporter(const BatchRequest& request, ReportStreams& streams, const Microwire* adapter);

  // Where diagnostics go: always standard error.
  std::FILE* diagnostics() const { return stderr; }
  // Whether the progress bar may be drawn.
  bool showsProgress() const { return !request_.quiet; }

  // The summary line or JSON object of a command on a chip.
  void finish(const ChipReport& report) const;
  // Those of a command stopped by a signal in a step, after done of its
  // total words; returns its exit code, 128 + the signal.
  int interrupted(ChipReport report, const std::string& step, std::size_t done, std::size_t total) const;
  // Those of convert.
  void finishConvert(const std::string& amount, std::size_t bytes, std::size_t words) const;

 private:
  double seconds() const;
  std::FILE* summaryStream() const;
  std::string head(const ChipReport& report) const;
  void printSummary(ChipReport report, const RunEnd& end) const;
  void printInterrupted(const ChipReport& report, const RunEnd& end) const;
  void printJson(const ChipReport& report, const RunEnd& end) const;
  void printConvert(const std::string& amount, std::size_t bytes, std::size_t words, const RunEnd& end) const;
  void printLine(const std::string& line) const;

  BatchRequest request_;  // a copy: the summary is written after the command's own data is gone
  ReportStreams* streams_;
  const Microwire* adapter_;
  std::uint64_t startMicros_;
};

}  // namespace batch
