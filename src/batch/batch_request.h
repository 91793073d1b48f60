// What a batch subcommand of the command line asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "batch/byte_files.h"
#include "platform/quoted_text.h"
#include "programmer/chip_type.h"

namespace batch {

enum class Command { None, Read, Write, Verify, Erase, Blank, Copy, Convert, List, Probe };

// A file format of the batch mode: a row of the table of formats
// (image_files.h).
struct FileFormat;

// A file name of FILE, IN or OUT; "-" is standard input or output.
constexpr const char* kStandardStream = "-";

// How messages name a file read or written: "-" by its stream, any other
// name quoted where it needs to be (platform/quoted_text.h).
inline std::string inputName(const std::string& path) {
  return path == kStandardStream ? "standard input" : platform::quotedText(path);
}
inline std::string outputName(const std::string& path) {
  return path == kStandardStream ? "standard output" : platform::quotedText(path);
}

struct BatchRequest {
  Command command = Command::None;   // None: the interactive program
  std::optional<ChipType> chipType;  // nothing when --chip was not given or is auto
  bool chipAuto = false;             // --chip auto: the probe names the chip
  int org = 0;                       // 8 or 16; 0 when --org was not given (or implied by the part)
  std::uint8_t socket = 1;           // of copy: --from
  // copy: the target socket's chip; nothing = the same as the source's.
  std::optional<ChipType> toChipType;
  bool toChipAuto = false;  // --to-chip auto
  int toOrg = 0;
  std::uint8_t toSocket = 0;
  bool verifyAfterWrite = true;
  bool patch = false;  // write, verify: only the words a HEX or S-record file covers
  bool quiet = false;  // no summary line and no progress bar
  bool json = false;   // one JSON object in place of the summary line
  ByteOrder byteOrder = ByteOrder::HighFirst;
  std::string file;                       // FILE, or IN of convert
  std::string outFile;                    // OUT of convert
  const FileFormat* format = nullptr;     // --format (of convert: IN's)
  const FileFormat* outFormat = nullptr;  // --out-format of convert

  // How carefully the chip commands work.
  bool force = false;        // --force: no probe of the chip first
  bool allWords = false;     // write --all-words: every word, not only those that differ
  int passes = 2;            // read --passes: whole-chip reads that must agree
  int settleMillis = 500;    // --settle-ms: the wait after EWEN, EWDS, ERAL and WRAL
  bool socketGiven = false;  // probe: --socket named one socket, else both are probed
  // The port is an adapter wired to the chip by hand (USB or GPIO, --pins):
  // an empty socket there is most often a chip seated or wired wrong.
  bool portWiredByHand = false;
};

// Whether the command works on a chip (convert and list only work on files
// and tables).
inline bool usesChip(Command command) {
  return command != Command::None && command != Command::Convert && command != Command::List;
}

}  // namespace batch
