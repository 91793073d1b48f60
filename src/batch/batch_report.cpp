#include "batch/batch_report.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "batch/interruption.h"
#include "platform/clock.h"
#include "platform/quoted_text.h"
#include "platform/text.h"
#include "programmer/chip_geometry.h"

namespace batch {

namespace {

int orgOf(const ChipTarget& target) { return target.mode == Organisation::Words16 ? 16 : 8; }

// The words of a failed check as JSON, in the order they were found.
nlohmann::ordered_json differencesJson(const Comparison& comparison) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Difference& difference : comparison.first)
    list.push_back({{"address", difference.address}, {"expected", difference.expected}, {"read", difference.read}});
  return list;
}

// What the port's wiring leaves out of a socket, for the summary line: the
// board decides those lines, and an unwired socket reads as empty.
std::string wiringNote(const Microwire* adapter, std::uint8_t socket) {
  if (socket == 0 || !adapter) return {};
  const std::vector<std::string> unwired = adapter->port().unwiredLines(socket);
  if (unwired.empty()) return {};
  constexpr std::size_t kSocketLines = 5;
  if (unwired.size() == kSocketLines)
    return " (the port does not wire socket " + std::to_string(socket) + ": it reads as empty)";
  std::string names;
  for (const std::string& line : unwired) names += (names.empty() ? "" : ", ") + line;
  return " (" + names + " not wired: the board fixes " + (unwired.size() == 1 ? "it" : "them") + ")";
}

}  // namespace

const char* commandName(Command command) {
  switch (command) {
    case Command::Read: return "read";
    case Command::Write: return "write";
    case Command::Verify: return "verify";
    case Command::Erase: return "erase";
    case Command::Blank: return "blank";
    case Command::Copy: return "copy";
    case Command::Convert: return "convert";
    case Command::List: return "list";
    case Command::Probe: return "probe";
    case Command::None: break;
  }
  return "";
}

Reporter::Reporter(const BatchRequest& request, ReportStreams& streams, const Microwire* adapter)
    : request_(request), streams_(&streams), adapter_(adapter), startMicros_(platform::nowMicros()) {}

std::string jsonLine(const nlohmann::ordered_json& object) {
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string errorJsonLine(std::string_view command, const std::string& message, int exitCode) {
  return jsonLine({{"command", command}, {"result", "error"}, {"message", message}, {"exit_code", exitCode}});
}

namespace {

// How a report's JSON names a file: "-" by its stream, any other as given.
std::string jsonFileName(const std::string& path, bool output) {
  if (path != kStandardStream) return path;
  return output ? "standard output" : "standard input";
}

// The step of a command whose work was done when a stop came, but whose
// output file was not yet written.
constexpr const char* kWritingStep = "writing the file";

// The result of work done on a port that broke the chip's timing.
constexpr std::string_view kTimingBroken = "timing broken";

// The verb of a step's words in an interruption's line.
const char* stepVerb(const std::string& step) {
  if (step == "programming") return "programmed";
  if (step == "verifying") return "compared";
  return "read";
}

}  // namespace

void ReportStreams::keepFirst(const std::string& reason) {
  if (!writeFailure_) writeFailure_.emplace(reason);
}

void ReportStreams::flushStandardOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    keepFirst(std::string("cannot write standard output: ") + std::strerror(errno));
}

// A summary that cannot be written (a full disk, a closed descriptor) is
// kept for the exit code.
void ReportStreams::printLine(std::FILE* out, const std::string& line) {
  const bool written = std::fputs((line + "\n").c_str(), out) >= 0 && std::fflush(out) == 0;
  if (!written)
    keepFirst(std::string("cannot write the summary to ") + (out == stdout ? "standard output" : "standard error") +
              ": " + std::strerror(errno));
}

double Reporter::seconds() const { return static_cast<double>(platform::nowMicros() - startMicros_) / 1e6; }

std::FILE* summaryStreamOf(const BatchRequest& request) {
  const bool dataOnStandardOutput = (request.command == Command::Read && request.file == kStandardStream) ||
                                    (request.command == Command::Convert && request.outFile == kStandardStream);
  return dataOnStandardOutput ? stderr : stdout;
}

std::FILE* Reporter::summaryStream() const { return summaryStreamOf(request_); }

void Reporter::printLine(const std::string& line) const { streams_->printLine(summaryStream(), line); }

std::string Reporter::head(const ChipReport& report) const {
  std::string where = describeChip(report.target, report.found) + ", socket " + std::to_string(report.socket);
  if (report.toSocket != 0)
    where += " to " + describeChip(report.toTarget, report.toFound) + ", socket " + std::to_string(report.toSocket);
  return std::string(commandName(request_.command)) + " " + where + ": ";
}

void Reporter::printJson(const ChipReport& report, const RunEnd& end) const {
  nlohmann::ordered_json object = {
      {"command", commandName(request_.command)},
      {"chip", chipName(*report.target.chipType)},
      {"chip_found", report.found},
      {"organisation", orgOf(report.target)},
      {"socket", report.socket},
  };
  if (report.toSocket != 0) {
    object["to_chip"] = chipName(*report.toTarget.chipType);
    object["to_chip_found"] = report.toFound;
    object["to_organisation"] = orgOf(report.toTarget);
    object["to_socket"] = report.toSocket;
  }
  if (!report.file.empty()) object["file"] = jsonFileName(report.file, request_.command == Command::Read);
  object["words"] = report.words;
  object["words_programmed"] = report.wordsProgrammed;
  object["seconds"] = seconds();
  object["probed"] = !request_.force;
  object["result"] = report.result;
  if (report.result == "interrupted") {
    object["interrupted_while"] = report.interruption.step;
    object["step_words_done"] = report.interruption.done;
    object["step_words"] = report.interruption.total;
  }
  if (end.signal != 0) object["signal"] = end.signal;
  object["differing"] = report.differences.differing;
  object["differences"] = differencesJson(report.differences);
  printLine(jsonLine(object));
}

void Reporter::finish(const ChipReport& report) const {
  streams_->holdSummary([reporter = *this, report](const RunEnd& end) { reporter.printSummary(report, end); });
}

void Reporter::printSummary(ChipReport report, const RunEnd& end) const {
  // What the end of the run found undoes the command's success: a port that
  // broke the chip's timing, or a stop before the output file was written.
  if (end.workCode == 0 && end.code != 0) {
    if (end.timingBroken) {
      report.result = std::string(kTimingBroken) + (end.holdsOutput ? ", nothing written" : "");
    } else if (end.holdsOutput) {
      report.result = "interrupted";
      report.interruption = {kWritingStep, 0, report.words};
      return printInterrupted(report, end);
    }
  }
  if (request_.json) return printJson(report, end);
  if (request_.quiet) return;
  // Failures stand out in capitals.
  std::string outcome = report.result == "failed"      ? "FAILED"
                        : report.result == "not blank" ? "NOT BLANK"
                        : report.result.starts_with(kTimingBroken)
                            ? "TIMING BROKEN" + report.result.substr(kTimingBroken.size())
                            : report.result;
  if (request_.command == Command::Read && report.result == "read") outcome = "to " + outputName(report.file);
  std::string notes = std::string(request_.force ? ", unchecked" : "") + wiringNote(adapter_, report.socket) +
                      wiringNote(adapter_, report.toSocket);
  // A signal that came after the last word: the work is whole, the exit code still tells of the signal.
  if (end.signal != 0) notes += "; signal " + std::to_string(end.signal) + " came after the work was done";
  char time[32];
  std::snprintf(time, sizeof time, " in %.2f s, ", seconds());
  if (report.programming)
    printLine(head(report) + std::to_string(report.wordsProgrammed) + " of " +
              platform::countText(report.words, "word") + " programmed" + report.how + time + outcome + notes);
  else
    printLine(head(report) + platform::countText(report.words, "word") + time + outcome + notes);
}

int Reporter::interrupted(ChipReport report, const std::string& step, std::size_t done, std::size_t total) const {
  report.result = "interrupted";
  report.interruption = {step, done, total};
  streams_->holdSummary([reporter = *this, report](const RunEnd& end) { reporter.printInterrupted(report, end); });
  return interruptedExitCode();
}

void Reporter::printInterrupted(const ChipReport& report, const RunEnd& end) const {
  if (request_.json) return printJson(report, end);
  if (request_.quiet) return;
  const std::string& step = report.interruption.step;
  std::string line = head(report);
  if (step == kWritingStep)
    return printLine(line + "interrupted before writing " + outputName(report.file) + "; nothing written");
  if (report.programming && report.programmed)
    line += std::to_string(report.wordsProgrammed) + " of " + platform::countText(report.words, "word") +
            " programmed" + report.how + "; ";
  line += "interrupted while " + step;
  if (step != "erasing")
    line += ", " + std::to_string(report.interruption.done) + " of " +
            platform::countText(report.interruption.total, "word") + " " + stepVerb(step);
  printLine(line);
}

void Reporter::finishConvert(const std::string& amount, std::size_t bytes, std::size_t words) const {
  streams_->holdSummary([reporter = *this, amount, bytes, words](const RunEnd& end) {
    reporter.printConvert(amount, bytes, words, end);
  });
}

void Reporter::printConvert(const std::string& amount, std::size_t bytes, std::size_t words, const RunEnd& end) const {
  // A stop before OUT was written: nothing converted.
  const bool stopped = end.workCode == 0 && end.code != 0;
  if (request_.json) {
    nlohmann::ordered_json object = {{"command", "convert"},
                                     {"in", jsonFileName(request_.file, false)},
                                     {"out", jsonFileName(request_.outFile, true)},
                                     {"bytes", bytes},
                                     {"seconds", seconds()},
                                     {"result", stopped ? "interrupted" : "converted"}};
    if (words != 0) object["words"] = words;
    if (end.signal != 0) object["signal"] = end.signal;
    printLine(jsonLine(object));
    return;
  }
  if (request_.quiet) return;
  char time[32];
  std::snprintf(time, sizeof time, " in %.2f s", seconds());
  std::string line =
      "convert " + platform::quotedText(request_.file) + " to " + platform::quotedText(request_.outFile) + ": ";
  if (stopped)
    line += "interrupted before writing " + outputName(request_.outFile) + "; nothing written";
  else
    line += amount + time;
  printLine(line);
}

void ReportStreams::tellOutcome(const RunEnd& end, bool json, std::string_view command, std::FILE* out) {
  // Work that a later failure (a trace) did not undo is still told in its
  // line; the JSON object is the failure's alone.
  const bool workStands = end.workCode == 0 && !end.holdsOutput;
  if (summary_ && (!failure_ || (workStands && !json))) summary_(end);
  if (!failure_) return;
  std::fprintf(stderr, "%s\n", platform::visibleText(failure_->line).c_str());
  if (json) printLine(out, errorJsonLine(command, failure_->reason, end.code));
}

}  // namespace batch
