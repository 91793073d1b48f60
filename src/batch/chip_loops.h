// Whole-chip loops of the batch mode on the chip they are given, one
// instruction frame per word through the programmer operations. Each loop
// looks for a stop request (batch/interruption.h) between words and ends
// early, with the frame in progress finished and EWDS sent where it sent EWEN.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "batch/write_plan.h"
#include "programmer/chip_in_socket.h"
#include "programmer/microwire.h"

namespace batch {

// Told the number of words done after each word.
using WordProgress = std::function<void(std::size_t wordsDone)>;

// Every word of the chip, address 0 first (READ without settle); fewer when
// a stop was requested.
std::vector<std::uint16_t> readChip(Microwire& bus, const ChipInSocket& chip, const WordProgress& progress);

// A programming instruction after which the chip never showed ready.
struct NotReady {
  const char* instruction;  // "WRITE", "ERAL" or "WRAL"
  std::uint16_t address;    // of the WRITE
};

struct ProgramOutcome {
  bool bulkDone = false;             // the plan's ERAL or WRAL ran
  std::size_t wordWrites = 0;        // WRITEs done
  std::optional<NotReady> notReady;  // the loop stopped at this instruction
  bool interrupted = false;          // the loop stopped at a stop request
};

// EWEN, the plan's bulk step and word writes of the image's words, EWDS; an
// empty plan sends nothing. Stops at the first instruction the chip never
// shows ready for; when a stop was requested before its ready wait ended,
// the loop counts as interrupted instead. progress counts the word writes.
ProgramOutcome programPlan(Microwire& bus, const ChipInSocket& chip, const WritePlan& plan,
                           const std::vector<std::uint16_t>& image, const WordProgress& progress);

// EWEN, ERAL, EWDS.
ProgramOutcome eraseChip(Microwire& bus, const ChipInSocket& chip);

// The word of the chip's organisation with every bit 1.
std::uint16_t erasedWord(const ChipInSocket& chip);

struct Difference {
  std::uint16_t address;
  std::uint16_t expected;
  std::uint16_t read;
};

struct Comparison {
  std::size_t differing = 0;      // how many words differ in all
  std::vector<Difference> first;  // the first of them, at most the limit asked for
};

// expected and read hold the same number of words; only the selected
// addresses are compared.
Comparison compareWords(const std::vector<std::uint16_t>& expected, const std::vector<std::uint16_t>& read,
                        std::size_t limit, const AddressSelection& selected = {});

// How many addresses of count a selection takes.
std::size_t selectedCount(const AddressSelection& selected, std::size_t count);

}  // namespace batch
