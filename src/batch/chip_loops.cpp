#include "batch/chip_loops.h"

#include <charconv>
#include <string>

#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"
#include "programmer/microwire.h"

namespace batch {

namespace {

constexpr std::uint8_t kNoSettle = 0;

std::uint16_t wordOfHexText(const std::string& text) {
  std::uint16_t word = 0;
  std::from_chars(text.data(), text.data() + text.size(), word, 16);
  return word;
}

bool isSelected(const AddressSelection& selected, std::size_t address) {
  return selected.empty() || selected[address];
}

}  // namespace

std::size_t selectedCount(const AddressSelection& selected, std::size_t count) {
  if (selected.empty()) return count;
  std::size_t taken = 0;
  for (std::size_t address = 0; address < count; ++address) taken += selected[address] ? 1 : 0;
  return taken;
}

std::vector<std::uint16_t> readChip(const WordProgress& progress) {
  const std::size_t count = currentGeometry().lastAddress + 1u;
  std::vector<std::uint16_t> words;
  words.reserve(count);
  for (std::size_t address = 0; address < count; ++address) {
    words.push_back(wordOfHexText(issueRead(static_cast<std::uint16_t>(address), kNoSettle, false)));
    progress(address + 1);
  }
  return words;
}

std::vector<std::uint16_t> programChip(const std::vector<std::uint16_t>& words, const WordProgress& progress,
                                       const AddressSelection& selected) {
  std::vector<std::uint16_t> notReady;
  std::size_t done = 0;
  issueEwen();
  for (std::size_t address = 0; address < words.size(); ++address) {
    if (!isSelected(selected, address)) continue;
    const std::uint64_t timeoutsBefore = readyTimeoutCount();
    issueWrite(static_cast<std::uint16_t>(address), words[address], kNoSettle);
    if (readyTimeoutCount() != timeoutsBefore) notReady.push_back(static_cast<std::uint16_t>(address));
    progress(++done);
  }
  issueEwds();
  return notReady;
}

bool eraseChip() {
  issueEwen();
  const std::uint64_t timeoutsBefore = readyTimeoutCount();
  issueEral();
  const bool ready = readyTimeoutCount() == timeoutsBefore;
  issueEwds();
  return ready;
}

std::uint16_t erasedWord() { return static_cast<std::uint16_t>((1u << currentGeometry().dataBits) - 1); }

Comparison compareWords(const std::vector<std::uint16_t>& expected, const std::vector<std::uint16_t>& read,
                        std::size_t limit, const AddressSelection& selected) {
  Comparison comparison;
  for (std::size_t address = 0; address < expected.size(); ++address) {
    if (!isSelected(selected, address) || read[address] == expected[address]) continue;
    ++comparison.differing;
    if (comparison.first.size() < limit)
      comparison.first.push_back({static_cast<std::uint16_t>(address), expected[address], read[address]});
  }
  return comparison;
}

}  // namespace batch
