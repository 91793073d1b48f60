#include "batch/batch_commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_report.h"
#include "batch/chip_loops.h"
#include "batch/chip_probe.h"
#include "batch/interruption.h"
#include "batch/progress_bar.h"
#include "programmer/chip_geometry.h"
#include "programmer/chip_parts.h"
#include "programmer/microwire.h"

namespace batch {

namespace {

// The options that give convert's formats.
constexpr std::string_view kInFormat = "--in-format";
constexpr std::string_view kOutFormat = "--out-format";

// What an empty socket on an adapter wired by hand most often means.
constexpr const char* kWiringAdvice =
    "check the chip's seating and the wiring: a 93Cxx goes only on the wiring of the README's table for this "
    "adapter (--pins), never into a 25xx or 24xx socket or on a straight clip";

// The reason a probe gave, with the advice on the wiring where nothing
// answered on an adapter wired by hand.
std::string withWiringAdvice(const std::string& reason, bool noAnswer, const BatchRequest& request) {
  return noAnswer && request.portWiredByHand ? reason + "; " + kWiringAdvice : reason;
}

// The command ends with this reason, told in its error line, and the exit code.
void holdCommandFailure(ReportStreams& streams, Command command, const std::string& reason, int exitCode) {
  streams.holdFailure("prog93: " + std::string(commandName(command)) + ": " + reason, reason, exitCode);
}

// A failed check lists at most this many addresses.
constexpr std::size_t kAddressesShown = 10;

std::string hexText(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string wordText(const ChipInSocket& chip, std::uint16_t word) {
  return hexText(word, chipGeometry(chip).dataBits / 4);
}

ChipTarget givenTarget(std::optional<ChipType> chipType, int org) {
  return {chipType, org == 16  ? std::optional(Organisation::Words16)
                    : org == 8 ? std::optional(Organisation::Words8)
                               : std::nullopt};
}

// The chip a command works on: the target it names in the socket it names.
ChipInSocket chipIn(const PreparedBatch& prepared, const ChipTarget& target, std::uint8_t socket) {
  return {*target.chipType, socket, *target.mode, static_cast<std::uint16_t>(prepared.request.settleMillis)};
}

std::size_t chipWords(const ChipInSocket& chip) { return chipGeometry(chip).lastAddress + 1u; }

std::vector<std::uint16_t> readWholeChip(Microwire& bus, const Reporter& reporter, const ChipInSocket& chip,
                                         const char* label) {
  ProgressBar bar(label, chipWords(chip), reporter.showsProgress());
  return readChip(bus, chip, [&bar](std::size_t done) { bar.show(done); });
}

void printDifferences(std::FILE* out, const ChipInSocket& chip, const Comparison& comparison, std::size_t words,
                      bool blankCheck) {
  std::fprintf(out, "%s: %zu of %zu words %s; the first:\n", blankCheck ? "not blank" : "verify failed",
               comparison.differing, words, blankCheck ? "are not all ones" : "differ");
  for (const Difference& difference : comparison.first) {
    std::fprintf(out, "  %s", hexAddress(difference.address).c_str());
    if (!blankCheck) std::fprintf(out, "  expected %s", wordText(chip, difference.expected).c_str());
    std::fprintf(out, "  read %s\n", wordText(chip, difference.read).c_str());
  }
}

void printNotReady(std::FILE* out, const char* command, const ChipInSocket& chip, const NotReady& notReady) {
  std::fprintf(out, "%s failed: the chip in socket %d never signalled ready after %s", command, chip.block,
               notReady.instruction);
  if (std::string_view(notReady.instruction) == "WRITE")
    std::fprintf(out, " at %s", hexAddress(notReady.address).c_str());
  std::fprintf(out, "\n");
}

// Two passes that differ: the words of both.
void printUnstable(std::FILE* out, const ChipInSocket& chip, const Comparison& comparison, std::size_t words) {
  std::fprintf(out, "unstable read: check the chip's contact and the cable; %zu of %zu words differ, the first:\n",
               comparison.differing, words);
  for (const Difference& difference : comparison.first)
    std::fprintf(out, "  %s  %s  then %s\n", hexAddress(difference.address).c_str(),
                 wordText(chip, difference.expected).c_str(), wordText(chip, difference.read).c_str());
}

std::string readingStep(int pass, int passes) {
  return passes == 1 ? "reading" : "reading (pass " + std::to_string(pass) + " of " + std::to_string(passes) + ")";
}

ChipReport reportOf(const PreparedBatch& prepared) {
  ChipReport report;
  report.target = prepared.target;
  report.found = prepared.findTarget;
  report.toFound = prepared.findToTarget;
  report.socket = prepared.request.socket;
  report.words = wordCount(prepared.target);
  return report;
}

// The chip's words when every pass read them alike; otherwise the command
// ended (a stop came or two passes differed), its report says so, and this
// is its exit code.
struct AgreedRead {
  bool agreed = false;
  std::vector<std::uint16_t> words;
  int endCode = 0;
};

// The chip read whole --passes times.
AgreedRead readAgreeing(Microwire& bus, const Reporter& reporter, const PreparedBatch& prepared,
                        const ChipInSocket& chip, ChipReport& report) {
  const int passes = prepared.request.passes;
  std::vector<std::uint16_t> words = readWholeChip(bus, reporter, chip, "read");
  if (stopRequested())
    return {false, {}, reporter.interrupted(report, readingStep(1, passes), words.size(), chipWords(chip))};
  for (int pass = 2; pass <= passes; ++pass) {
    const std::vector<std::uint16_t> again = readWholeChip(bus, reporter, chip, "reread");
    if (stopRequested())
      return {false, {}, reporter.interrupted(report, readingStep(pass, passes), again.size(), chipWords(chip))};
    const Comparison comparison = compareWords(words, again, kAddressesShown);
    if (comparison.differing != 0) {
      printUnstable(reporter.diagnostics(), chip, comparison, words.size());
      report.result = "reads differ, nothing written";
      report.differences = comparison;
      reporter.finish(report);
      return {false, {}, kCheckFailed};
    }
  }
  return {true, std::move(words), 0};
}

// The file is written only when every pass read the whole chip alike, and
// only at the run's end, once nothing can make the run fail.
int readCommand(Microwire& bus, const PreparedBatch& prepared, ReportStreams& streams) {
  const Reporter reporter(prepared.request, streams, &bus);
  ChipReport report = reportOf(prepared);
  report.file = prepared.request.file;
  AgreedRead read =
      readAgreeing(bus, reporter, prepared, chipIn(prepared, prepared.target, prepared.request.socket), report);
  if (!read.agreed) return read.endCode;
  const BatchRequest& request = prepared.request;
  streams.holdOutput([path = request.file, image = ChipWords{prepared.target, std::move(read.words), {}},
                      order = request.byteOrder,
                      format = request.format] { writeImageFile(path, image, order, format); });
  report.result = "read";
  reporter.finish(report);
  return 0;
}

// How a write plan did its work, for the summary.
std::string planText(const WritePlan& plan, std::size_t words) {
  if (plan.empty()) return " (already equal)";
  if (plan.bulk == BulkStep::None) return "";
  const std::string bulk = plan.bulk == BulkStep::EraseAll ? "ERAL" : "WRAL";
  if (plan.addresses.empty()) return " (" + bulk + ")";
  return " (" + bulk + ", then " + std::to_string(plan.addresses.size()) + " of " + std::to_string(words) + " words)";
}

// The words that the steps of a plan done so far brought to the image's
// value from another: after the bulk step, when it ran, and the word writes
// done. Without onChip (every word written, the chip not read) each word
// write counts.
std::size_t wordsChangedSoFar(const ChipInSocket& chip, const WritePlan& plan, const ProgramOutcome& outcome,
                              const std::vector<std::uint16_t>& onChip, const std::vector<std::uint16_t>& image) {
  if (onChip.empty()) return outcome.wordWrites;
  std::vector<std::uint16_t> now = onChip;
  if (outcome.bulkDone)
    std::fill(now.begin(), now.end(), plan.bulk == BulkStep::EraseAll ? erasedWord(chip) : plan.bulkValue);
  for (std::size_t written = 0; written < outcome.wordWrites; ++written)
    now[plan.addresses[written]] = image[plan.addresses[written]];
  std::size_t changed = 0;
  for (std::size_t address = 0; address < now.size(); ++address)
    changed += now[address] == image[address] && onChip[address] != image[address] ? 1 : 0;
  return changed;
}

// Brings the selected words of the chip to words (every word when selected
// is empty) and, when asked, reads them back and compares. Ends the
// command's report and returns its exit code.
int programAndVerify(Microwire& bus, const Reporter& reporter, const ChipInSocket& chip, const BatchRequest& request,
                     const std::vector<std::uint16_t>& words, const AddressSelection& selected, bool programming,
                     ChipReport& report) {
  const std::size_t count = selectedCount(selected, words.size());
  report.words = count;
  report.programming = programming;
  if (programming) {
    WritePlan plan;
    std::vector<std::uint16_t> onChip;
    if (request.allWords && selected.empty()) {
      plan = planEveryWord(words);
    } else {
      if (!request.allWords) {
        onChip = readWholeChip(bus, reporter, chip, "read");
        if (stopRequested()) return reporter.interrupted(report, "reading the chip first", onChip.size(), words.size());
      }
      const WriteCosts costs{kPlannedWriteCycleMicros, static_cast<std::uint64_t>(chip.settleMillis) * 1000,
                             bulkCycles(chip.chipType)};
      plan = selected.empty() ? planWrite(onChip, words, erasedWord(chip), costs)
                              : planSelectedWords(onChip, words, selected, request.allWords);
    }
    ProgramOutcome outcome;
    {
      ProgressBar bar("write", plan.addresses.size(), reporter.showsProgress());
      outcome = programPlan(bus, chip, plan, words, [&bar](std::size_t done) { bar.show(done); });
    }
    report.wordsProgrammed = wordsChangedSoFar(chip, plan, outcome, onChip, words);
    if (outcome.interrupted)
      return reporter.interrupted(report, "programming", report.wordsProgrammed, plan.changedWords);
    if (outcome.notReady) {
      printNotReady(reporter.diagnostics(), commandName(request.command), chip, *outcome.notReady);
      report.result = "failed";
      reporter.finish(report);
      return kCheckFailed;
    }
    report.wordsProgrammed = plan.changedWords;
    report.programmed = true;
    report.how = planText(plan, count);
  }
  const bool verifying = !programming || request.verifyAfterWrite;
  if (verifying) {
    const std::vector<std::uint16_t> read = readWholeChip(bus, reporter, chip, "verify");
    if (stopRequested()) return reporter.interrupted(report, "verifying", read.size(), chipWords(chip));
    report.differences = compareWords(words, read, kAddressesShown, selected);
  }
  if (report.differences.differing != 0)
    printDifferences(reporter.diagnostics(), chip, report.differences, count, false);
  const bool failed = report.differences.differing != 0;
  report.result = failed ? "failed" : verifying ? "verified" : "not verified";
  reporter.finish(report);
  return failed ? kCheckFailed : 0;
}

int writeOrVerifyCommand(Microwire& bus, const PreparedBatch& prepared, ReportStreams& streams) {
  const Reporter reporter(prepared.request, streams, &bus);
  ChipReport report = reportOf(prepared);
  report.file = prepared.request.file;
  return programAndVerify(bus, reporter, chipIn(prepared, prepared.target, prepared.request.socket), prepared.request,
                          prepared.image.words, prepared.image.covered, prepared.request.command == Command::Write,
                          report);
}

int eraseCommand(Microwire& bus, const PreparedBatch& prepared, ReportStreams& streams) {
  const Reporter reporter(prepared.request, streams, &bus);
  ChipReport report = reportOf(prepared);
  const ChipInSocket chip = chipIn(prepared, prepared.target, prepared.request.socket);
  const ProgramOutcome outcome = eraseChip(bus, chip);
  if (outcome.interrupted) return reporter.interrupted(report, "erasing", 0, chipWords(chip));
  if (outcome.notReady) printNotReady(reporter.diagnostics(), "erase", chip, *outcome.notReady);
  report.result = outcome.notReady ? "failed" : "erased";
  reporter.finish(report);
  return outcome.notReady ? kCheckFailed : 0;
}

int blankCommand(Microwire& bus, const PreparedBatch& prepared, ReportStreams& streams) {
  const Reporter reporter(prepared.request, streams, &bus);
  ChipReport report = reportOf(prepared);
  const ChipInSocket chip = chipIn(prepared, prepared.target, prepared.request.socket);
  const std::vector<std::uint16_t> read = readWholeChip(bus, reporter, chip, "blank");
  if (stopRequested()) return reporter.interrupted(report, "checking", read.size(), chipWords(chip));
  report.differences = compareWords(std::vector<std::uint16_t>(read.size(), erasedWord(chip)), read, kAddressesShown);
  if (report.differences.differing != 0)
    printDifferences(reporter.diagnostics(), chip, report.differences, read.size(), true);
  report.result = report.differences.differing == 0 ? "blank" : "not blank";
  reporter.finish(report);
  return report.differences.differing == 0 ? 0 : kCheckFailed;
}

// The whole source chip into the target, through the chip's bytes, so that
// the contents are the same whatever each chip's organisation: the bytes
// both chips hold, at the same byte addresses.
int copyCommand(Microwire& bus, const PreparedBatch& prepared, ReportStreams& streams) {
  const BatchRequest& request = prepared.request;
  const Reporter reporter(request, streams, &bus);
  ChipReport report = reportOf(prepared);
  report.toTarget = prepared.toTarget;
  report.toSocket = request.toSocket;
  const ChipInSocket from = chipIn(prepared, prepared.target, request.socket);
  const AgreedRead source = readAgreeing(bus, reporter, prepared, from, report);
  if (!source.agreed) return source.endCode;
  const std::vector<std::uint8_t> sourceBytes =
      bytesOfWords(source.words, chipGeometry(from).dataBits, ByteOrder::HighFirst);

  const ChipInSocket to = chipIn(prepared, prepared.toTarget, request.toSocket);
  const int targetBits = chipGeometry(to).dataBits;
  const std::size_t targetBytes = byteCount(prepared.toTarget);
  const std::size_t copied = std::min(sourceBytes.size(), targetBytes);
  if (copied < sourceBytes.size())
    std::fprintf(reporter.diagnostics(),
                 "warning: the %s holds %zu bytes, the %s %zu; only the first %zu bytes are copied\n",
                 describeChip(prepared.toTarget).c_str(), targetBytes, describeChip(prepared.target).c_str(),
                 sourceBytes.size(), copied);
  const std::vector<std::uint8_t> bytes(sourceBytes.begin(), sourceBytes.begin() + static_cast<std::ptrdiff_t>(copied));
  std::vector<std::uint16_t> words = wordsOfBytes(bytes, targetBits, ByteOrder::HighFirst);
  // A larger target keeps its words beyond the copy.
  AddressSelection selected;
  if (words.size() < wordCount(prepared.toTarget)) {
    selected.assign(wordCount(prepared.toTarget), false);
    std::fill(selected.begin(), selected.begin() + static_cast<std::ptrdiff_t>(words.size()), true);
    words.resize(selected.size(), erasedWord(to));
  }
  return programAndVerify(bus, reporter, to, request, words, selected, true, report);
}

// A JSON value of what may be missing: null when it is.
template <typename T>
nlohmann::ordered_json jsonOrNull(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json probeJson(std::uint8_t socket, const SocketProbe& probe) {
  return {{"socket", socket},
          {"answered", probe.bits8.has_value() || probe.bits16.has_value()},
          {"address_bits", {{"8", jsonOrNull(probe.bits8)}, {"16", jsonOrNull(probe.bits16)}}},
          {"known", probe.known},
          {"candidates", probe.candidates},
          {"halves_differ", jsonOrNull(probe.halvesDiffer)},
          {"answer", probe.line}};
}

// One line per socket probed; exit 5 when one gave no known answer.
int probeCommand(Microwire& bus, const PreparedBatch& prepared, ReportStreams& streams) {
  int exitCode = 0;
  nlohmann::ordered_json sockets = nlohmann::ordered_json::array();
  for (std::uint8_t socket = 1; socket <= 2; ++socket) {
    if (prepared.request.socketGiven && socket != prepared.request.socket) continue;
    const SocketProbe probe = probeSocket(bus, socket);
    // A probe cut short may have read only part of the chip: it says nothing.
    if (stopRequested()) {
      std::printf("probe: interrupted\n");
      return interruptedExitCode();
    }
    if (prepared.request.json)
      sockets.push_back(probeJson(socket, probe));
    else if (!prepared.request.quiet)
      std::printf("%s\n", probe.line.c_str());
    if (!probe.known) exitCode = kNoChip;
    if (!probe.bits8 && !probe.bits16 && prepared.request.portWiredByHand)
      std::fprintf(stderr, "prog93: probe: %s\n", withWiringAdvice(probe.line, true, prepared.request).c_str());
  }
  streams.flushStandardOutput();
  if (prepared.request.json)
    streams.holdSummary([&streams, sockets](const RunEnd& end) {
      nlohmann::ordered_json object{{"command", "probe"}, {"sockets", sockets}};
      if (end.signal != 0) object["signal"] = end.signal;
      streams.printLine(stdout, jsonLine(object));
    });
  return exitCode;
}

// The probe before a command: whether the chip of each socket it works on
// answers as the chip named; a chip the probe found needs no second look.
// The first that does not is the command's failure.
bool namedChipsAnswer(Microwire& bus, const PreparedBatch& prepared, ReportStreams& streams) {
  const Command command = prepared.request.command;
  std::vector<ChipInSocket> chips;
  if (!prepared.findTarget) chips.push_back(chipIn(prepared, prepared.target, prepared.request.socket));
  if (command == Command::Copy && !prepared.findToTarget)
    chips.push_back(chipIn(prepared, prepared.toTarget, prepared.request.toSocket));
  for (const ChipInSocket& chip : chips)
    if (const std::optional<ChipMismatch> mismatch = chipMismatch(bus, chip)) {
      holdCommandFailure(
          streams, command,
          withWiringAdvice(mismatch->reason, mismatch->noAnswer, prepared.request) + " (--force skips this check)",
          kNoChip);
      return false;
    }
  return true;
}

// Byte file to byte file: the bytes as they are, checked against the chip
// when one is named. Everything else goes through the chip's words.
int convertCommand(const PreparedBatch& prepared, ReportStreams& streams) {
  const BatchRequest& request = prepared.request;
  const Reporter reporter(request, streams, nullptr);
  const FileFormat& in = formatOfFile(request.file, request.format, kInFormat);
  const FileFormat& out = formatOfFile(request.outFile, request.outFormat, kOutFormat);
  if (in.bytes && out.bytes && !prepared.target.complete()) {
    std::vector<std::uint8_t> bytes = readByteFile(request.file, *in.bytes, largestChipBytes());
    reporter.finishConvert(std::to_string(bytes.size()) + " bytes", bytes.size(), 0);
    streams.holdOutput(
        [path = request.outFile, codec = out.bytes, bytes = std::move(bytes)] { writeByteFile(path, *codec, bytes); });
    return 0;
  }
  const ChipWords image = readImageFile(request.file, prepared.target, request.byteOrder, {&in, false});
  streams.holdOutput([path = request.outFile, image, order = request.byteOrder, out = &out] {
    writeImageFile(path, image, order, out);
  });
  const std::size_t bytes = image.words.size() * (image.target.mode == Organisation::Words16 ? 2 : 1);
  reporter.finishConvert(std::to_string(image.words.size()) + " words of a " + describeChip(image.target), bytes,
                         image.words.size());
  return 0;
}

std::string organisationText(std::optional<Organisation> fixedOrg) {
  return !fixedOrg ? "8 or 16 (ORG pin)" : std::to_string(wordBits(*fixedOrg)) + " only";
}

// The table of parts: each with the geometry it has and its organisations.
int listCommand(const PreparedBatch& prepared, ReportStreams& streams) {
  if (prepared.request.json) {
    nlohmann::ordered_json parts = nlohmann::ordered_json::array();
    for (const ChipPart& part : chipParts()) {
      nlohmann::ordered_json organisations =
          part.fixedOrg ? nlohmann::ordered_json{wordBits(*part.fixedOrg)} : nlohmann::ordered_json{8, 16};
      parts.push_back({{"name", part.name}, {"geometry", chipName(part.chipType)}, {"organisations", organisations}});
    }
    streams.holdSummary([&streams, parts](const RunEnd& end) {
      nlohmann::ordered_json object{{"command", "list"}, {"chips", parts}};
      if (end.signal != 0) object["signal"] = end.signal;
      streams.printLine(stdout, jsonLine(object));
    });
    return 0;
  }
  std::printf("%-10s %-8s %-18s %s\n", "PART", "GEOMETRY", "BITS A WORD", "WORDS");
  for (const ChipPart& part : chipParts()) {
    const std::size_t x8 = chipGeometry(part.chipType, Organisation::Words8).lastAddress + 1u;
    const std::size_t x16 = chipGeometry(part.chipType, Organisation::Words16).lastAddress + 1u;
    const std::string words = !part.fixedOrg ? std::to_string(x8) + " or " + std::to_string(x16)
                                             : std::to_string(part.fixedOrg == Organisation::Words8 ? x8 : x16);
    std::printf("%-10s %-8s %-18s %s\n", std::string(part.name).c_str(), std::string(chipName(part.chipType)).c_str(),
                organisationText(part.fixedOrg).c_str(), words.c_str());
  }
  streams.flushStandardOutput();
  return 0;
}

// A chip the command line names needs its organisation, unless the part
// has only one (then the options gave it already).
void requireOrgOfNamedChip(const ChipTarget& target) {
  if (target.chipType && !target.mode) throw UsageError("--org is missing; add --org 8|16");
}

// write and verify: the image from a data file, or from a byte file for a
// named chip; a byte file for the chip the probe finds is only read here.
// verify leaves the chip to the probe unless --chip names one, write only
// with --chip auto.
void prepareImage(PreparedBatch& prepared) {
  const BatchRequest& request = prepared.request;
  const bool findable = request.command == Command::Verify ? !request.chipType : request.chipAuto;
  const FileFormat& format = formatOfFile(request.file, request.format);
  if (findable && format.bytes) {
    if (request.patch)
      throw UsageError("--patch needs --chip and --org: a file that sets only some words does not show its chip");
    prepared.bytes = readByteImage(request.file, format);
    prepared.findTarget = true;
    return;
  }
  // write takes --chip auto for a whole byte file, not for a patch.
  const bool chipFindable = request.command == Command::Write && !request.patch;
  prepared.image =
      readImageFile(request.file, prepared.target, request.byteOrder, {request.format, request.patch, chipFindable});
  prepared.target = prepared.image.target;
}

// The chip the probe finds in the socket, in place of target, whose mode
// is nothing where the command line gives none. Returns the exit code of a
// command that ends here: no such chip (the command's failure) or a stop
// that came while the probe read; throws UsageError when the command line
// must name the chip or its organisation.
std::optional<int> findChipOf(Microwire& bus, ChipTarget& target, std::uint8_t socket, const ChipOptions& options,
                              const BatchRequest& request, ReportStreams& streams) {
  const Command command = request.command;
  const FoundChip found = findChip(bus, socket, options);
  // A probe cut short may have read only part of the chip: it proves nothing.
  if (stopRequested()) {
    std::fprintf(stderr, "prog93: %s: interrupted while finding the chip; nothing was changed\n", commandName(command));
    return interruptedExitCode();
  }
  if (found.target) {
    target = *found.target;
    return std::nullopt;
  }
  if (found.argumentsMissing) throw UsageError(found.refusal);
  holdCommandFailure(streams, command, withWiringAdvice(found.refusal, found.noAnswer, request), kNoChip);
  return kNoChip;
}

// The chips the command line leaves to the probe, found: the copy's target
// takes the source's organisation where the command line gives it none, a
// byte file must fit the chip found and the file of a read must hold it.
// Returns the exit code of a command that ends here.
std::optional<int> findChips(Microwire& bus, PreparedBatch& prepared, ReportStreams& streams) {
  const BatchRequest& request = prepared.request;
  if (prepared.findTarget)
    if (const std::optional<int> endCode =
            findChipOf(bus, prepared.target, request.socket, {"--chip", "--org", prepared.target.mode, std::nullopt},
                       request, streams))
      return endCode;
  if (request.command == Command::Copy) {
    if (prepared.findToTarget) {
      const ChipOptions options{"--to-chip", "--to-org", prepared.toTarget.mode, prepared.target.mode};
      if (const std::optional<int> endCode =
              findChipOf(bus, prepared.toTarget, request.toSocket, options, request, streams))
        return endCode;
    } else if (!prepared.toTarget.mode) {
      prepared.toTarget.mode = prepared.target.mode;
    }
  }
  // The file read goes into must hold the chip found.
  if (request.command == Command::Read && prepared.findTarget)
    requireFormatHolds(formatOfFile(request.file, request.format), prepared.target);
  if (prepared.bytes)
    prepared.image =
        fitByteImage(*prepared.bytes, prepared.target,
                     "the " + describeChip(prepared.target) + " found in socket " + std::to_string(request.socket),
                     request.byteOrder);
  return std::nullopt;
}

}  // namespace

int concludeBatch(const BatchRequest& request, int code, bool timingBroken, ReportStreams& streams) {
  RunEnd end;
  end.workCode = code;
  end.timingBroken = timingBroken && (code == 0 || code == kNoChip);
  if (end.timingBroken) code = kCheckFailed;
  // A failure after the work (a trace that could not be written).
  if (code == 0) code = streams.failureExitCode().value_or(0);
  // The one moment the stop request is looked at: what the summary says of
  // it and the exit code agree, whatever comes later.
  end.signal = platform::stopSignal();
  if (code == 0 && end.signal != 0) code = interruptedExitCode();
  end.holdsOutput = streams.holdsOutput();
  if (code == 0 && end.holdsOutput) {
    try {
      streams.writeOutput();
    } catch (const BatchError& error) {
      holdCommandFailure(streams, request.command, error.what(), error.exitCode());
      code = error.exitCode();
    }
  }
  end.code = code;
  streams.tellOutcome(end, request.json, commandName(request.command), summaryStreamOf(request));
  return code;
}

PreparedBatch prepareBatch(const BatchRequest& request) {
  PreparedBatch prepared;
  prepared.request = request;
  prepared.target = givenTarget(request.chipType, request.org);
  const bool halfGiven = prepared.target.chipType.has_value() != prepared.target.mode.has_value();
  switch (request.command) {
    case Command::Convert:
      formatOfFile(request.file, request.format, kInFormat);
      formatOfFile(request.outFile, request.outFormat, kOutFormat);
      if (halfGiven) throw UsageError("--chip and --org go together; give both or neither");
      break;
    case Command::Write:
    case Command::Verify: prepareImage(prepared); break;
    case Command::Read:
      requireFormatHolds(formatOfFile(request.file, request.format), prepared.target);
      [[fallthrough]];
    case Command::Erase:
    case Command::Blank:
      requireOrgOfNamedChip(prepared.target);
      prepared.findTarget = !prepared.target.chipType;
      break;
    case Command::Copy: {
      requireOrgOfNamedChip(prepared.target);
      prepared.findTarget = !prepared.target.chipType;
      if (request.toSocket == request.socket)
        throw UsageError("--from and --to name the same socket; copy from one socket to the other");
      // The target is the source's chip unless --to-chip names another or
      // auto; its organisation is the source's unless --to-org gives one or
      // the probe finds a part that has only one.
      const std::optional<ChipType> toChipType = request.toChipType   ? request.toChipType
                                                 : request.toChipAuto ? std::nullopt
                                                                      : request.chipType;
      prepared.findToTarget = !toChipType;
      prepared.toTarget =
          givenTarget(toChipType, request.toOrg != 0 || prepared.findToTarget ? request.toOrg : request.org);
      break;
    }
    case Command::List:
    case Command::Probe:
    case Command::None: break;
  }
  if (request.force && (prepared.findTarget || prepared.findToTarget))
    throw UsageError("--force skips the probe that finds the chip; add --chip CHIP --org 8|16");
  return prepared;
}

int runBatch(const PreparedBatch& given, ReportStreams& streams, Microwire* adapter) {
  PreparedBatch prepared = given;
  const Command command = prepared.request.command;
  if (command == Command::Convert) return convertCommand(prepared, streams);
  if (command == Command::List) return listCommand(prepared, streams);
  if (!usesChip(command)) return 0;
  Microwire& bus = *adapter;
  if (command != Command::Probe && !prepared.request.force) {
    if (const std::optional<int> endCode = findChips(bus, prepared, streams)) return *endCode;
    if (!namedChipsAnswer(bus, prepared, streams)) return kNoChip;
  }
  switch (prepared.request.command) {
    case Command::Read: return readCommand(bus, prepared, streams);
    case Command::Write:
    case Command::Verify: return writeOrVerifyCommand(bus, prepared, streams);
    case Command::Erase: return eraseCommand(bus, prepared, streams);
    case Command::Blank: return blankCommand(bus, prepared, streams);
    case Command::Copy: return copyCommand(bus, prepared, streams);
    case Command::Probe: return probeCommand(bus, prepared, streams);
    case Command::Convert:
    case Command::List:
    case Command::None: break;
  }
  return 0;
}

}  // namespace batch
