// Whole-chip loops of the batch mode on the current DeviceSettings, one
// instruction frame per word through the programmer operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace batch {

// Told the number of words done after each word.
using WordProgress = std::function<void(std::size_t wordsDone)>;

// Every word of the chip, address 0 first (READ without settle).
std::vector<std::uint16_t> readChip(const WordProgress& progress);

// EWEN, WRITE of every word without settle, EWDS. Returns the addresses
// whose write the chip never showed ready for.
std::vector<std::uint16_t> programChip(const std::vector<std::uint16_t>& words, const WordProgress& progress);

// EWEN, ERAL, EWDS. False when the chip never showed ready after ERAL.
bool eraseChip();

// The word of the current organisation with every bit 1.
std::uint16_t erasedWord();

struct Difference {
  std::uint16_t address;
  std::uint16_t expected;
  std::uint16_t read;
};

struct Comparison {
  std::size_t differing = 0;           // how many words differ in all
  std::vector<Difference> first;       // the first of them, at most the limit asked for
};

// expected and read hold the same number of words.
Comparison compareWords(const std::vector<std::uint16_t>& expected, const std::vector<std::uint16_t>& read,
                        std::size_t limit);

}  // namespace batch
