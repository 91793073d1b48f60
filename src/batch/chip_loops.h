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

// Which addresses a loop goes over: one flag per address; empty = every one.
using AddressSelection = std::vector<bool>;

// EWEN, WRITE of every selected word without settle, EWDS. Returns the
// addresses whose write the chip never showed ready for. Progress counts the
// selected words.
std::vector<std::uint16_t> programChip(const std::vector<std::uint16_t>& words, const WordProgress& progress,
                                       const AddressSelection& selected = {});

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

// expected and read hold the same number of words; only the selected
// addresses are compared.
Comparison compareWords(const std::vector<std::uint16_t>& expected, const std::vector<std::uint16_t>& read,
                        std::size_t limit, const AddressSelection& selected = {});

// How many addresses of count a selection takes.
std::size_t selectedCount(const AddressSelection& selected, std::size_t count);

}  // namespace batch
