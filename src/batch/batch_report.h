// How a batch command tells what it did: one summary line, or one JSON
// object with --json, and the diagnostics (difference lists, warnings) on
// standard error. The summary goes to standard output unless the command's
// data does; then to standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "batch/batch_request.h"
#include "batch/chip_loops.h"
#include "batch/image_files.h"

namespace batch {

// "read", "write", ... as the command line names the command.
const char* commandName(Command command);

// What one command on a chip did.
struct ChipReport {
  ChipTarget target;
  std::uint8_t socket = 1;
  ChipTarget toTarget;          // copy: the target chip
  std::uint8_t toSocket = 0;    // copy: the target socket; 0 for every other command
  std::size_t words = 0;            // words the command went over
  bool programming = false;         // write, copy: the summary tells the words programmed
  std::size_t wordsProgrammed = 0;  // words whose contents the command changed
  std::string how;                  // how they were programmed: " (ERAL)", ...
  std::string result;               // "verified", "failed", "blank", ...
  std::string file;                 // the file read or written, if any
  Comparison differences;           // of a failed check
};

class Reporter {
 public:
  // Starts the command's clock.
  explicit Reporter(const BatchRequest& request);

  // Where diagnostics go: always standard error.
  std::FILE* diagnostics() const { return stderr; }
  // Whether the progress bar may be drawn.
  bool showsProgress() const { return !request_.quiet; }

  // The summary line or JSON object of a command on a chip.
  void finish(const ChipReport& report) const;
  // Those of a command stopped by a signal after done of total words (during:
  // ", verifying" and such); returns its exit code, 128 + the signal.
  int interrupted(ChipReport report, std::size_t done, std::size_t total, const std::string& during = "") const;
  // Those of convert.
  void finishConvert(const std::string& amount, std::size_t bytes, std::size_t words) const;

 private:
  double seconds() const;
  std::FILE* summaryStream() const;
  std::string head(const ChipReport& report) const;
  void printJson(const ChipReport& report, std::size_t wordsDone) const;

  const BatchRequest& request_;
  const std::uint64_t startMicros_;
};

}  // namespace batch
