#include "batch/batch_commands.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "batch/chip_loops.h"
#include "batch/chip_probe.h"
#include "batch/interruption.h"
#include "batch/progress_bar.h"
#include "platform/clock.h"
#include "programmer/chip_geometry.h"
#include "programmer/device_settings.h"
#include "programmer/microwire.h"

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

const char* commandName(Command command) {
  switch (command) {
    case Command::Read: return "read";
    case Command::Write: return "write";
    case Command::Verify: return "verify";
    case Command::Erase: return "erase";
    case Command::Blank: return "blank";
    case Command::Convert: return "convert";
    case Command::Probe: return "probe";
    case Command::None: break;
  }
  return "";
}

ChipTarget givenTarget(const BatchRequest& request) {
  return {request.chipType, static_cast<std::uint8_t>(request.org == 16 ? 2 : request.org == 8 ? 1 : 0)};
}

// The summary that ends every command, on standard output.
class Summary {
 public:
  explicit Summary(const PreparedBatch& prepared) : prepared_(prepared), startMicros_(platform::nowMicros()) {}

  void print(std::size_t words, const std::string& outcome) const {
    std::printf("%s%zu words in %.2f s%s%s%s\n", head().c_str(), words, seconds(), outcome.empty() ? "" : ", ",
                outcome.c_str(), unchecked());
  }
  // write: "3 of 512 words programmed (how) in 0.03 s, verified".
  void printProgrammed(std::size_t changed, std::size_t words, const std::string& how,
                       const std::string& outcome) const {
    std::printf("%s%zu of %zu words programmed%s in %.2f s, %s%s\n", head().c_str(), changed, words, how.c_str(),
                seconds(), outcome.c_str(), unchecked());
  }
  // Ends the command after a stop request: its exit code.
  int interrupted(std::size_t done, std::size_t total, const std::string& during = "") const {
    std::printf("%sinterrupted after %zu of %zu words%s\n", head().c_str(), done, total, during.c_str());
    return interruptedExitCode();
  }

 private:
  std::string head() const {
    return std::string(commandName(prepared_.request.command)) + " " + describeChip(prepared_.target) + ", socket " +
           std::to_string(prepared_.request.socket) + ": ";
  }
  double seconds() const { return static_cast<double>(platform::nowMicros() - startMicros_) / 1e6; }
  const char* unchecked() const { return prepared_.request.force ? ", unchecked" : ""; }

  const PreparedBatch& prepared_;
  const std::uint64_t startMicros_;
};

std::size_t chipWords() { return currentGeometry().lastAddress + 1u; }

std::vector<std::uint16_t> readWholeChip(const char* label) {
  ProgressBar bar(label, chipWords());
  return readChip([&bar](std::size_t done) { bar.show(done); });
}

void printDifferences(const Comparison& comparison, std::size_t words, bool blankCheck) {
  std::printf("%s: %zu of %zu words %s; the first:\n", blankCheck ? "not blank" : "verify failed", comparison.differing,
              words, blankCheck ? "are not all ones" : "differ");
  for (const Difference& difference : comparison.first) {
    std::printf("  %s", addressText(difference.address).c_str());
    if (!blankCheck) std::printf("  expected %s", wordText(difference.expected).c_str());
    std::printf("  read %s\n", wordText(difference.read).c_str());
  }
}

void printNotReady(const char* command, const NotReady& notReady) {
  std::printf("%s failed: the chip in socket %d never signalled ready after %s", command, deviceSettings.block,
              notReady.instruction);
  if (std::string_view(notReady.instruction) == "WRITE") std::printf(" at %s", addressText(notReady.address).c_str());
  std::printf("\n");
}

// Two passes that differ: the words of both, on standard error.
void printUnstable(const Comparison& comparison, std::size_t words) {
  std::fprintf(stderr, "unstable read: check the chip's contact and the cable; %zu of %zu words differ, the first:\n",
               comparison.differing, words);
  for (const Difference& difference : comparison.first)
    std::fprintf(stderr, "  %s  %s  then %s\n", addressText(difference.address).c_str(),
                 wordText(difference.expected).c_str(), wordText(difference.read).c_str());
}

std::string passText(int pass, int passes) {
  return passes == 1 ? "" : " (pass " + std::to_string(pass) + " of " + std::to_string(passes) + ")";
}

// The file is written only when every pass read the whole chip alike.
int readCommand(const PreparedBatch& prepared) {
  const Summary summary(prepared);
  const int passes = prepared.request.passes;
  const ChipWords image{prepared.target, readWholeChip("read")};
  if (stopRequested()) return summary.interrupted(image.words.size(), chipWords(), passText(1, passes));
  for (int pass = 2; pass <= passes; ++pass) {
    const std::vector<std::uint16_t> again = readWholeChip("reread");
    if (stopRequested()) return summary.interrupted(again.size(), chipWords(), passText(pass, passes));
    const Comparison comparison = compareWords(image.words, again, kAddressesShown);
    if (comparison.differing != 0) {
      printUnstable(comparison, image.words.size());
      summary.print(image.words.size(), "reads differ, nothing written");
      return kCheckFailed;
    }
  }
  writeImageFile(prepared.request.file, image, prepared.request.byteOrder);
  summary.print(image.words.size(), "to " + prepared.request.file);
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

int writeOrVerifyCommand(const PreparedBatch& prepared) {
  const Summary summary(prepared);
  const std::vector<std::uint16_t>& words = prepared.image.words;
  const bool writing = prepared.request.command == Command::Write;
  WritePlan plan;
  if (writing) {
    if (prepared.request.allWords) {
      plan = planEveryWord(words);
    } else {
      const std::vector<std::uint16_t> onChip = readWholeChip("read");
      if (stopRequested()) return summary.interrupted(0, words.size(), ", reading the chip first");
      const WriteCosts costs{kPlannedWriteCycleMicros, static_cast<std::uint64_t>(settleMillis()) * 1000};
      plan = planWrite(onChip, words, erasedWord(), costs);
    }
    ProgramOutcome outcome;
    {
      ProgressBar bar("write", plan.addresses.size());
      outcome = programPlan(plan, words, [&bar](std::size_t done) { bar.show(done); });
    }
    if (outcome.interrupted) return summary.interrupted(outcome.wordWrites, plan.addresses.size());
    if (outcome.notReady) {
      printNotReady("write", *outcome.notReady);
      summary.printProgrammed(outcome.wordWrites, words.size(), "", "FAILED");
      return kCheckFailed;
    }
  }
  const bool verifying = !writing || prepared.request.verifyAfterWrite;
  Comparison comparison;
  if (verifying) {
    const std::vector<std::uint16_t> read = readWholeChip("verify");
    if (stopRequested()) return summary.interrupted(read.size(), words.size(), writing ? ", verifying" : "");
    comparison = compareWords(words, read, kAddressesShown);
  }
  if (comparison.differing != 0) printDifferences(comparison, words.size(), false);
  const bool failed = comparison.differing != 0;
  const std::string outcome = failed ? "FAILED" : verifying ? "verified" : "not verified";
  if (writing)
    summary.printProgrammed(plan.changedWords, words.size(), planText(plan, words.size()), outcome);
  else
    summary.print(words.size(), outcome);
  return failed ? kCheckFailed : 0;
}

int eraseCommand(const PreparedBatch& prepared) {
  const Summary summary(prepared);
  const ProgramOutcome outcome = eraseChip();
  if (outcome.interrupted) return summary.interrupted(0, chipWords());
  if (outcome.notReady) printNotReady("erase", *outcome.notReady);
  summary.print(chipWords(), outcome.notReady ? "FAILED" : "erased");
  return outcome.notReady ? kCheckFailed : 0;
}

int blankCommand(const PreparedBatch& prepared) {
  const Summary summary(prepared);
  const std::vector<std::uint16_t> read = readWholeChip("blank");
  if (stopRequested()) return summary.interrupted(read.size(), chipWords());
  const Comparison comparison =
      compareWords(std::vector<std::uint16_t>(read.size(), erasedWord()), read, kAddressesShown);
  if (comparison.differing != 0) printDifferences(comparison, read.size(), true);
  summary.print(read.size(), comparison.differing == 0 ? "blank" : "NOT BLANK");
  return comparison.differing == 0 ? 0 : kCheckFailed;
}

// One line per socket probed; exit 5 when one gave no known answer.
int probeCommand(const PreparedBatch& prepared) {
  int exitCode = 0;
  for (std::uint8_t socket = 1; socket <= 2; ++socket) {
    if (prepared.request.socketGiven && socket != prepared.request.socket) continue;
    const SocketProbe probe = probeSocket(socket);
    std::printf("%s\n", probe.line.c_str());
    if (!probe.known) exitCode = kNoChip;
  }
  return exitCode;
}

// Byte file to byte file: the bytes as they are, checked against the chip
// when one is named. Everything else goes through the chip's words.
int convertCommand(const PreparedBatch& prepared) {
  const BatchRequest& request = prepared.request;
  const FileFormat in = formatOfFile(request.file);
  const FileFormat out = formatOfFile(request.outFile);
  const std::uint64_t startMicros = platform::nowMicros();
  std::string amount;
  if (in != FileFormat::DataFile && out != FileFormat::DataFile && !prepared.target.complete()) {
    const std::vector<std::uint8_t> bytes = readByteFile(request.file, byteFormatOf(in));
    writeByteFile(request.outFile, byteFormatOf(out), bytes);
    amount = std::to_string(bytes.size()) + " bytes";
  } else {
    const ChipWords image = readImageFile(request.file, prepared.target, request.byteOrder);
    writeImageFile(request.outFile, image, request.byteOrder);
    amount = std::to_string(image.words.size()) + " words of a " + describeChip(image.target);
  }
  std::printf("convert %s to %s: %s in %.2f s\n", request.file.c_str(), request.outFile.c_str(), amount.c_str(),
              static_cast<double>(platform::nowMicros() - startMicros) / 1e6);
  return 0;
}

}  // namespace

PreparedBatch prepareBatch(const BatchRequest& request) {
  PreparedBatch prepared{request, givenTarget(request), {}};
  const char* name = commandName(request.command);
  const bool halfGiven = (prepared.target.chipType == 0) != (prepared.target.mode == 0);
  switch (request.command) {
    case Command::Convert:
      formatOfFile(request.file);
      formatOfFile(request.outFile);
      if (halfGiven) throw BatchError("convert: --chip and --org go together");
      break;
    case Command::Write:
    case Command::Verify:
      prepared.image = readImageFile(request.file, prepared.target, request.byteOrder);
      prepared.target = prepared.image.target;
      break;
    case Command::Read:
      formatOfFile(request.file);
      [[fallthrough]];
    case Command::Erase:
    case Command::Blank:
      if (!prepared.target.complete()) throw BatchError(std::string(name) + ": --chip and --org are required");
      break;
    case Command::Probe:
    case Command::None:
      break;
  }
  return prepared;
}

int runBatch(const PreparedBatch& prepared) {
  const Command command = prepared.request.command;
  setSettleMillis(prepared.request.settleMillis);
  if (usesChip(command) && command != Command::Probe) {
    deviceSettings.chipType = prepared.target.chipType;
    deviceSettings.mode = prepared.target.mode;
    deviceSettings.block = prepared.request.socket;
    if (!prepared.request.force) {
      const std::string mismatch = chipMismatch();
      if (!mismatch.empty()) {
        std::fprintf(stderr, "prog93: %s: %s (--force skips this check)\n", commandName(command), mismatch.c_str());
        return kNoChip;
      }
    }
  }
  switch (prepared.request.command) {
    case Command::Read: return readCommand(prepared);
    case Command::Write:
    case Command::Verify: return writeOrVerifyCommand(prepared);
    case Command::Erase: return eraseCommand(prepared);
    case Command::Blank: return blankCommand(prepared);
    case Command::Convert: return convertCommand(prepared);
    case Command::Probe: return probeCommand(prepared);
    case Command::None: break;
  }
  return 0;
}

}  // namespace batch
