#include "batch/batch_commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "batch/batch_report.h"
#include "batch/chip_loops.h"
#include "batch/progress_bar.h"
#include "programmer/chip_geometry.h"
#include "programmer/chip_parts.h"
#include "programmer/device_settings.h"

namespace batch {

namespace {

// A failed check lists at most this many addresses.
constexpr std::size_t kAddressesShown = 10;

std::string hexText(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string wordText(std::uint16_t word) { return hexText(word, currentGeometry().dataBits / 4); }
std::string addressText(std::uint16_t address) { return hexText(address, 4); }

ChipTarget givenTarget(std::uint8_t chipType, int org) {
  return {chipType, static_cast<std::uint8_t>(org == 16 ? 2 : org == 8 ? 1 : 0)};
}

std::vector<std::uint16_t> readWholeChip(const Reporter& reporter, const char* label) {
  ProgressBar bar(label, currentGeometry().lastAddress + 1u, reporter.showsProgress());
  return readChip([&bar](std::size_t done) { bar.show(done); });
}

void printDifferences(std::FILE* out, const Comparison& comparison, std::size_t words, bool blankCheck) {
  std::fprintf(out, "%s: %zu of %zu words %s; the first:\n", blankCheck ? "not blank" : "verify failed",
               comparison.differing, words, blankCheck ? "are not all ones" : "differ");
  for (const Difference& difference : comparison.first) {
    std::fprintf(out, "  %s", addressText(difference.address).c_str());
    if (!blankCheck) std::fprintf(out, "  expected %s", wordText(difference.expected).c_str());
    std::fprintf(out, "  read %s\n", wordText(difference.read).c_str());
  }
}

void printNotReady(std::FILE* out, const std::vector<std::uint16_t>& addresses, std::size_t words) {
  std::fprintf(out, "write failed: the chip never signalled ready after %zu of %zu writes; the first:\n",
               addresses.size(), words);
  for (std::size_t i = 0; i < addresses.size() && i < kAddressesShown; ++i)
    std::fprintf(out, "  %s\n", addressText(addresses[i]).c_str());
}

ChipReport reportOf(const PreparedBatch& prepared) {
  ChipReport report;
  report.target = prepared.target;
  report.socket = prepared.request.socket;
  report.words = wordCount(prepared.target);
  return report;
}

int readCommand(const PreparedBatch& prepared) {
  const Reporter reporter(prepared.request);
  const ChipWords image{prepared.target, readWholeChip(reporter, "read"), {}};
  writeImageFile(prepared.request.file, image, prepared.request.byteOrder, prepared.request.format);
  ChipReport report = reportOf(prepared);
  report.file = prepared.request.file == kStandardStream ? "standard output" : prepared.request.file;
  report.result = "read";
  reporter.finish(report);
  return 0;
}

// Programs the selected words of the current chip and, when asked, reads it
// back and compares them. Fills the report's counts and result.
int programAndVerify(const Reporter& reporter, const std::vector<std::uint16_t>& words,
                     const AddressSelection& selected, bool programming, bool verifying, ChipReport& report) {
  const std::size_t count = selectedCount(selected, words.size());
  std::vector<std::uint16_t> notReady;
  if (programming) {
    ProgressBar bar("write", count, reporter.showsProgress());
    notReady = programChip(words, [&bar](std::size_t done) { bar.show(done); }, selected);
    report.wordsProgrammed = count;
  }
  if (verifying)
    report.differences = compareWords(words, readWholeChip(reporter, "verify"), kAddressesShown, selected);
  if (!notReady.empty()) printNotReady(reporter.diagnostics(), notReady, count);
  if (report.differences.differing != 0) printDifferences(reporter.diagnostics(), report.differences, count, false);
  const bool failed = !notReady.empty() || report.differences.differing != 0;
  report.words = count;
  report.result = failed ? "failed" : verifying ? "verified" : "not verified";
  return failed ? kCheckFailed : 0;
}

int writeOrVerifyCommand(const PreparedBatch& prepared) {
  const Reporter reporter(prepared.request);
  const bool programming = prepared.request.command == Command::Write;
  ChipReport report = reportOf(prepared);
  report.file = prepared.request.file == kStandardStream ? "standard input" : prepared.request.file;
  const int code = programAndVerify(reporter, prepared.image.words, prepared.image.covered, programming,
                                    !programming || prepared.request.verifyAfterWrite, report);
  reporter.finish(report);
  return code;
}

int eraseCommand(const PreparedBatch& prepared) {
  const Reporter reporter(prepared.request);
  const bool ready = eraseChip();
  if (!ready) std::fprintf(reporter.diagnostics(), "erase failed: the chip never signalled ready after ERAL\n");
  ChipReport report = reportOf(prepared);
  report.result = ready ? "erased" : "failed";
  reporter.finish(report);
  return ready ? 0 : kCheckFailed;
}

int blankCommand(const PreparedBatch& prepared) {
  const Reporter reporter(prepared.request);
  const std::vector<std::uint16_t> read = readWholeChip(reporter, "blank");
  ChipReport report = reportOf(prepared);
  report.differences = compareWords(std::vector<std::uint16_t>(read.size(), erasedWord()), read, kAddressesShown);
  if (report.differences.differing != 0) printDifferences(reporter.diagnostics(), report.differences, read.size(), true);
  report.result = report.differences.differing == 0 ? "blank" : "not blank";
  reporter.finish(report);
  return report.differences.differing == 0 ? 0 : kCheckFailed;
}

void selectChip(const ChipTarget& target, std::uint8_t socket) {
  deviceSettings.chipType = target.chipType;
  deviceSettings.mode = target.mode;
  deviceSettings.block = socket;
}

// The whole source chip into the target, through the chip's bytes, so that
// the contents are the same whatever each chip's organisation: the bytes
// both chips hold, at the same byte addresses.
int copyCommand(const PreparedBatch& prepared) {
  const BatchRequest& request = prepared.request;
  const Reporter reporter(request);
  selectChip(prepared.target, request.socket);
  const std::vector<std::uint8_t> sourceBytes =
      bytesOfWords(readWholeChip(reporter, "read"), currentGeometry().dataBits, ByteOrder::HighFirst);

  selectChip(prepared.toTarget, request.toSocket);
  const int targetBits = currentGeometry().dataBits;
  const std::size_t targetBytes = wordCount(prepared.toTarget) * static_cast<std::size_t>(targetBits / 8);
  const std::size_t copied = std::min(sourceBytes.size(), targetBytes);
  if (copied < sourceBytes.size())
    std::fprintf(reporter.diagnostics(),
                 "warning: the %s holds %zu bytes, the %s %zu; only the first %zu bytes are copied\n",
                 describeChip(prepared.toTarget).c_str(), targetBytes, describeChip(prepared.target).c_str(),
                 sourceBytes.size(), copied);
  const std::vector<std::uint8_t> bytes(sourceBytes.begin(), sourceBytes.begin() + static_cast<std::ptrdiff_t>(copied));
  std::vector<std::uint16_t> words = wordsOfBytes(bytes, targetBits, ByteOrder::HighFirst);
  // A larger target keeps its words beyond the copy.
  AddressSelection selected(wordCount(prepared.toTarget), false);
  for (std::size_t address = 0; address < words.size(); ++address) selected[address] = true;
  words.resize(selected.size(), erasedWord());

  ChipReport report = reportOf(prepared);
  report.toTarget = prepared.toTarget;
  report.toSocket = request.toSocket;
  const int code = programAndVerify(reporter, words, selected, true, request.verifyAfterWrite, report);
  reporter.finish(report);
  return code;
}

// Byte file to byte file: the bytes as they are, checked against the chip
// when one is named. Everything else goes through the chip's words.
int convertCommand(const PreparedBatch& prepared) {
  const BatchRequest& request = prepared.request;
  const Reporter reporter(request);
  const FileFormat in = formatOfFile(request.file, request.format);
  const FileFormat out = formatOfFile(request.outFile, request.outFormat);
  if (in != FileFormat::DataFile && out != FileFormat::DataFile && !prepared.target.complete()) {
    const std::vector<std::uint8_t> bytes = readByteFile(request.file, byteFormatOf(in));
    writeByteFile(request.outFile, byteFormatOf(out), bytes);
    reporter.finishConvert(std::to_string(bytes.size()) + " bytes", bytes.size(), 0);
    return 0;
  }
  const ChipWords image = readImageFile(request.file, prepared.target, request.byteOrder, {in, false});
  writeImageFile(request.outFile, image, request.byteOrder, out);
  const std::size_t bytes = image.words.size() * (image.target.mode == 2 ? 2 : 1);
  reporter.finishConvert(std::to_string(image.words.size()) + " words of a " + describeChip(image.target), bytes,
                         image.words.size());
  return 0;
}

std::string organisationText(int fixedOrg) {
  return fixedOrg == 0 ? "8 or 16 (ORG pin)" : fixedOrg == 8 ? "8 only" : "16 only";
}

// The table of parts: each with the geometry it has and its organisations.
int listCommand(const PreparedBatch& prepared) {
  if (prepared.request.json) {
    nlohmann::ordered_json parts = nlohmann::ordered_json::array();
    for (const ChipPart& part : chipParts()) {
      nlohmann::ordered_json organisations = part.fixedOrg == 0 ? nlohmann::ordered_json{8, 16} : nlohmann::ordered_json{part.fixedOrg};
      parts.push_back({{"name", part.name}, {"geometry", chipName(part.chipType)}, {"organisations", organisations}});
    }
    std::printf("%s\n", nlohmann::ordered_json{{"command", "list"}, {"chips", parts}}.dump().c_str());
    return 0;
  }
  std::printf("%-10s %-8s %-18s %s\n", "PART", "GEOMETRY", "BITS A WORD", "WORDS");
  for (const ChipPart& part : chipParts()) {
    const std::size_t x8 = chipGeometry(part.chipType, 1).lastAddress + 1u;
    const std::size_t x16 = chipGeometry(part.chipType, 2).lastAddress + 1u;
    const std::string words = part.fixedOrg == 0  ? std::to_string(x8) + " or " + std::to_string(x16)
                              : part.fixedOrg == 8 ? std::to_string(x8)
                                                   : std::to_string(x16);
    std::printf("%-10s %-8s %-18s %s\n", std::string(part.name).c_str(), std::string(chipName(part.chipType)).c_str(),
                organisationText(part.fixedOrg).c_str(), words.c_str());
  }
  return 0;
}

void requireChipAndOrg(const ChipTarget& target) {
  if (!target.complete()) throw UsageError("--chip and --org are required; add --chip CHIP --org 8|16");
}

}  // namespace

PreparedBatch prepareBatch(const BatchRequest& request) {
  PreparedBatch prepared{request, givenTarget(request.chipType, request.org), {}, {}};
  const bool halfGiven = (prepared.target.chipType == 0) != (prepared.target.mode == 0);
  switch (request.command) {
    case Command::Convert:
      formatOfFile(request.file, request.format);
      formatOfFile(request.outFile, request.outFormat);
      if (halfGiven) throw UsageError("--chip and --org go together; give both or neither");
      break;
    case Command::Write:
    case Command::Verify:
      prepared.image = readImageFile(request.file, prepared.target, request.byteOrder, {request.format, request.patch});
      prepared.target = prepared.image.target;
      break;
    case Command::Read:
      formatOfFile(request.file, request.format);
      [[fallthrough]];
    case Command::Erase:
    case Command::Blank:
      requireChipAndOrg(prepared.target);
      break;
    case Command::Copy: {
      requireChipAndOrg(prepared.target);
      if (request.toSocket == request.socket)
        throw UsageError("--from and --to name the same socket; copy from one socket to the other");
      prepared.toTarget = givenTarget(request.toChipType != 0 ? request.toChipType : request.chipType,
                                      request.toOrg != 0 ? request.toOrg : request.org);
      break;
    }
    case Command::List:
    case Command::None:
      break;
  }
  return prepared;
}

int runBatch(const PreparedBatch& prepared) {
  if (usesChip(prepared.request.command)) selectChip(prepared.target, prepared.request.socket);
  switch (prepared.request.command) {
    case Command::Read: return readCommand(prepared);
    case Command::Write:
    case Command::Verify: return writeOrVerifyCommand(prepared);
    case Command::Erase: return eraseCommand(prepared);
    case Command::Blank: return blankCommand(prepared);
    case Command::Copy: return copyCommand(prepared);
    case Command::Convert: return convertCommand(prepared);
    case Command::List: return listCommand(prepared);
    case Command::None: break;
  }
  return 0;
}

}  // namespace batch
