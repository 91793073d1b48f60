// What a batch subcommand of the command line asks for.
#pragma once

#include <cstdint>
#include <string>

#include "batch/byte_files.h"

namespace batch {

enum class Command { None, Read, Write, Verify, Erase, Blank, Convert, Probe };

struct BatchRequest {
  Command command = Command::None;  // None: the interactive program
  std::uint8_t chipType = 0;        // 1..4; 0 when --chip was not given
  int org = 0;                      // 8 or 16; 0 when --org was not given
  std::uint8_t socket = 1;
  bool verifyAfterWrite = true;
  ByteOrder byteOrder = ByteOrder::HighFirst;
  std::string file;     // FILE, or IN of convert
  std::string outFile;  // OUT of convert

  // How carefully the chip commands work.
  bool force = false;       // --force: no probe of the chip first
  bool allWords = false;    // write --all-words: every word, not only those that differ
  int passes = 2;           // read --passes: whole-chip reads that must agree
  int settleMillis = 500;   // --settle-ms: the wait after EWEN, EWDS, ERAL and WRAL
  bool socketGiven = false; // probe: --socket named one socket, else both are probed
};

// Whether the command works on a chip (convert only works on files).
inline bool usesChip(Command command) { return command != Command::None && command != Command::Convert; }

}  // namespace batch
