#include "batch/batch_commands.h"

#include <cstdio>
#include <string>

#include "batch/chip_loops.h"
#include "batch/progress_bar.h"
#include "platform/clock.h"
#include "platform/port.h"
#include "programmer/chip_geometry.h"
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

const char* commandName(Command command) {
  switch (command) {
    case Command::Read: return "read";
    case Command::Write: return "write";
    case Command::Verify: return "verify";
    case Command::Erase: return "erase";
    case Command::Blank: return "blank";
    case Command::Convert: return "convert";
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
    const double seconds = static_cast<double>(platform::nowMicros() - startMicros_) / 1e6;
    std::printf("%s %s, socket %d: %zu words in %.2f s%s%s%s\n", commandName(prepared_.request.command),
                describeChip(prepared_.target).c_str(), prepared_.request.socket, words, seconds,
                outcome.empty() ? "" : ", ", outcome.c_str(), wiringNote().c_str());
  }

 private:
  // What the port's wiring leaves out of the socket: the words were taken
  // as the command says, the board decides the rest.
  std::string wiringNote() const {
    const std::vector<std::string> unwired = platform::portUnwiredLines(prepared_.request.socket);
    if (unwired.empty()) return {};
    if (unwired.size() == kSocketLines)
      return " (the port does not wire socket " + std::to_string(prepared_.request.socket) + ": it reads as empty)";
    std::string names;
    for (const std::string& line : unwired) names += (names.empty() ? "" : ", ") + line;
    return " (" + names + " not wired: the board fixes " + (unwired.size() == 1 ? "it" : "them") + ")";
  }
  static constexpr std::size_t kSocketLines = 5;

  const PreparedBatch& prepared_;
  const std::uint64_t startMicros_;
};

std::vector<std::uint16_t> readWholeChip(const char* label) {
  ProgressBar bar(label, currentGeometry().lastAddress + 1u);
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

void printNotReady(const std::vector<std::uint16_t>& addresses, std::size_t words) {
  std::printf("write failed: the chip never signalled ready after %zu of %zu writes; the first:\n", addresses.size(),
              words);
  for (std::size_t i = 0; i < addresses.size() && i < kAddressesShown; ++i)
    std::printf("  %s\n", addressText(addresses[i]).c_str());
}

int readCommand(const PreparedBatch& prepared) {
  const Summary summary(prepared);
  const ChipWords image{prepared.target, readWholeChip("read")};
  writeImageFile(prepared.request.file, image, prepared.request.byteOrder);
  summary.print(image.words.size(), "to " + prepared.request.file);
  return 0;
}

int writeOrVerifyCommand(const PreparedBatch& prepared) {
  const Summary summary(prepared);
  const std::vector<std::uint16_t>& words = prepared.image.words;
  std::vector<std::uint16_t> notReady;
  if (prepared.request.command == Command::Write) {
    ProgressBar bar("write", words.size());
    notReady = programChip(words, [&bar](std::size_t done) { bar.show(done); });
  }
  const bool verifying = prepared.request.command == Command::Verify || prepared.request.verifyAfterWrite;
  Comparison comparison;
  if (verifying) comparison = compareWords(words, readWholeChip("verify"), kAddressesShown);
  if (!notReady.empty()) printNotReady(notReady, words.size());
  if (comparison.differing != 0) printDifferences(comparison, words.size(), false);
  const bool failed = !notReady.empty() || comparison.differing != 0;
  summary.print(words.size(), failed ? "FAILED" : verifying ? "verified" : "not verified");
  return failed ? kCheckFailed : 0;
}

int eraseCommand(const PreparedBatch& prepared) {
  const Summary summary(prepared);
  const bool ready = eraseChip();
  if (!ready) std::printf("erase failed: the chip never signalled ready after ERAL\n");
  summary.print(currentGeometry().lastAddress + 1u, ready ? "erased" : "FAILED");
  return ready ? 0 : kCheckFailed;
}

int blankCommand(const PreparedBatch& prepared) {
  const Summary summary(prepared);
  const std::vector<std::uint16_t> read = readWholeChip("blank");
  const Comparison comparison =
      compareWords(std::vector<std::uint16_t>(read.size(), erasedWord()), read, kAddressesShown);
  if (comparison.differing != 0) printDifferences(comparison, read.size(), true);
  summary.print(read.size(), comparison.differing == 0 ? "blank" : "NOT BLANK");
  return comparison.differing == 0 ? 0 : kCheckFailed;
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
    case Command::None:
      break;
  }
  return prepared;
}

int runBatch(const PreparedBatch& prepared) {
  if (usesChip(prepared.request.command)) {
    deviceSettings.chipType = prepared.target.chipType;
    deviceSettings.mode = prepared.target.mode;
    deviceSettings.block = prepared.request.socket;
  }
  switch (prepared.request.command) {
    case Command::Read: return readCommand(prepared);
    case Command::Write:
    case Command::Verify: return writeOrVerifyCommand(prepared);
    case Command::Erase: return eraseCommand(prepared);
    case Command::Blank: return blankCommand(prepared);
    case Command::Convert: return convertCommand(prepared);
    case Command::None: break;
  }
  return 0;
}

}  // namespace batch
