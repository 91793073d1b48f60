#include "batch/batch_report.h"

#include <nlohmann/json.hpp>

#include "batch/interruption.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/port.h"
#include "programmer/chip_geometry.h"

namespace batch {

namespace {

int orgOf(const ChipTarget& target) { return target.mode == 2 ? 16 : 8; }

// The words of a failed check as JSON, in the order they were found.
nlohmann::ordered_json differencesJson(const Comparison& comparison) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Difference& difference : comparison.first)
    list.push_back({{"address", difference.address}, {"expected", difference.expected}, {"read", difference.read}});
  return list;
}

// What the port's wiring leaves out of a socket, for the summary line: the
// board decides those lines, and an unwired socket reads as empty.
std::string wiringNote(std::uint8_t socket) {
  if (socket == 0 || !platform::installedHost().port) return {};
  const std::vector<std::string> unwired = platform::portUnwiredLines(socket);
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

Reporter::Reporter(const BatchRequest& request) : request_(request), startMicros_(platform::nowMicros()) {}

double Reporter::seconds() const { return static_cast<double>(platform::nowMicros() - startMicros_) / 1e6; }

std::FILE* Reporter::summaryStream() const {
  const bool dataOnStandardOutput =
      (request_.command == Command::Read && request_.file == kStandardStream) ||
      (request_.command == Command::Convert && request_.outFile == kStandardStream);
  return dataOnStandardOutput ? stderr : stdout;
}

std::string Reporter::head(const ChipReport& report) const {
  std::string where = describeChip(report.target) + ", socket " + std::to_string(report.socket);
  if (report.toSocket != 0)
    where += " to " + describeChip(report.toTarget) + ", socket " + std::to_string(report.toSocket);
  return std::string(commandName(request_.command)) + " " + where + ": ";
}

void Reporter::printJson(const ChipReport& report, std::size_t wordsDone) const {
  nlohmann::ordered_json object = {
      {"command", commandName(request_.command)},
      {"chip", chipName(report.target.chipType)},
      {"organisation", orgOf(report.target)},
      {"socket", report.socket},
  };
  if (report.toSocket != 0) {
    object["to_chip"] = chipName(report.toTarget.chipType);
    object["to_organisation"] = orgOf(report.toTarget);
    object["to_socket"] = report.toSocket;
  }
  if (!report.file.empty()) object["file"] = report.file;
  object["words"] = report.words;
  if (report.result == "interrupted") object["words_done"] = wordsDone;
  object["words_programmed"] = report.wordsProgrammed;
  object["seconds"] = seconds();
  object["probed"] = !request_.force;
  object["result"] = report.result;
  object["differing"] = report.differences.differing;
  object["differences"] = differencesJson(report.differences);
  std::fprintf(summaryStream(), "%s\n", object.dump().c_str());
}

void Reporter::finish(const ChipReport& report) const {
  if (request_.json) return printJson(report, 0);
  if (request_.quiet) return;
  // Failures stand out in capitals.
  std::string outcome = report.result == "failed" ? "FAILED" : report.result == "not blank" ? "NOT BLANK" : report.result;
  if (request_.command == Command::Read && report.result == "read") outcome = "to " + report.file;
  const std::string unchecked = std::string(request_.force ? ", unchecked" : "") + wiringNote(report.socket) +
                                wiringNote(report.toSocket);
  if (report.programming)
    std::fprintf(summaryStream(), "%s%zu of %zu words programmed%s in %.2f s, %s%s\n", head(report).c_str(),
                 report.wordsProgrammed, report.words, report.how.c_str(), seconds(), outcome.c_str(),
                 unchecked.c_str());
  else
    std::fprintf(summaryStream(), "%s%zu word%s in %.2f s, %s%s\n", head(report).c_str(), report.words,
                 report.words == 1 ? "" : "s", seconds(), outcome.c_str(), unchecked.c_str());
}

int Reporter::interrupted(ChipReport report, std::size_t done, std::size_t total, const std::string& during) const {
  report.result = "interrupted";
  report.words = total;
  if (request_.json)
    printJson(report, done);
  else if (!request_.quiet)
    std::fprintf(summaryStream(), "%sinterrupted after %zu of %zu words%s\n", head(report).c_str(), done, total,
                 during.c_str());
  return interruptedExitCode();
}

void Reporter::finishConvert(const std::string& amount, std::size_t bytes, std::size_t words) const {
  std::FILE* out = summaryStream();
  if (request_.json) {
    nlohmann::ordered_json object = {{"command", "convert"}, {"in", request_.file}, {"out", request_.outFile},
                             {"bytes", bytes},       {"seconds", seconds()}, {"result", "converted"}};
    if (words != 0) object["words"] = words;
    std::fprintf(out, "%s\n", object.dump().c_str());
    return;
  }
  if (request_.quiet) return;
  std::fprintf(out, "convert %s to %s: %s in %.2f s\n", request_.file.c_str(), request_.outFile.c_str(),
               amount.c_str(), seconds());
}

}  // namespace batch
