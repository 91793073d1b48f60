#include "batch/chip_probe.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "batch/chip_loops.h"
#include "batch/interruption.h"
#include "platform/text.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"

namespace batch {

namespace {

// The most address bits a probe clocks before it gives up.
constexpr int kMostProbedAddressBits = 12;
constexpr Organisation kMode8 = Organisation::Words8;
constexpr Organisation kMode16 = Organisation::Words16;
// The most whole-chip reads that look for two alike in a row.
constexpr int kMostContentReads = 4;

std::string orgText(Organisation mode) { return mode == kMode8 ? "8" : "16"; }

std::string bitsText(std::optional<int> bits) { return bits ? std::to_string(*bits) : "none"; }

// DO low after the first address bit: no 93Cxx takes so few, and a line
// that something holds low (a short to ground, a wrong pin) reads so.
bool heldLow(std::optional<int> bits) { return bits == 1; }

std::string heldLowText(std::uint8_t socket) {
  return "socket " + std::to_string(socket) +
         ": DO reads low from the first address bit on, as a line held low does, and no 93Cxx answers so; check "
         "DO's wiring for a short to ground or a wrong pin";
}

std::string nameOf(const ChipTarget& part) { return std::string(chipName(*part.chipType)); }

// Every part whose address field at that organisation is that wide.
std::vector<ChipTarget> partsWithAddressBits(int bits, Organisation mode) {
  std::vector<ChipTarget> parts;
  for (const ChipType chipType : chipTypesBySize())
    if (chipGeometry(chipType, mode).addressBits == bits) parts.push_back({chipType, mode});
  return parts;
}

// The order in which answers name parts: as lists name chip types, then by organisation.
void sortAsListed(std::vector<ChipTarget>& parts) {
  const std::span<const ChipType> listed = chipTypesBySize();
  std::ranges::sort(parts, {}, [listed](const ChipTarget& part) {
    return std::pair(std::ranges::find(listed, part.chipType) - listed.begin(), part.mode);
  });
}

bool repeatsEvery(const std::vector<std::uint16_t>& words, std::size_t period) {
  for (std::size_t address = period; address < words.size(); ++address)
    if (words[address] != words[address - period]) return false;
  return true;
}

// The first of parts (smallest first) whose size the words repeat with.
std::vector<ChipTarget>::const_iterator firstRepeating(const std::vector<ChipTarget>& parts,
                                                       const std::vector<std::uint16_t>& words) {
  return std::ranges::find_if(parts, [&words](const ChipTarget& part) { return repeatsEvery(words, wordCount(part)); });
}

// Of parts that take the same address bits at one organisation, those that
// the chip's contents allow, smallest first: read as the largest, a chip
// repeats with the size of every part it may be. Contents that rule out the
// smallest are read again until two reads in a row agree, so that one
// disturbed read (a bad contact) never makes a chip look larger than it is;
// none when they never agree. A stop that cuts a read short leaves the parts
// as they are.
std::optional<std::vector<ChipTarget>> partsTheContentsAllow(Microwire& bus, std::uint8_t socket,
                                                             std::vector<ChipTarget> parts) {
  if (parts.size() < 2) return parts;
  std::ranges::stable_sort(parts, {}, [](const ChipTarget& part) { return wordCount(part); });
  const ChipInSocket largest{*parts.back().chipType, socket, *parts.back().mode};
  std::vector<std::uint16_t> words = readChip(bus, largest, [](std::size_t) {});
  for (int read = 2; firstRepeating(parts, words) != parts.begin(); ++read) {
    if (stopRequested()) return parts;
    if (read > kMostContentReads) return std::nullopt;
    std::vector<std::uint16_t> again = readChip(bus, largest, [](std::size_t) {});
    if (again == words) break;
    words = std::move(again);
  }
  return std::vector<ChipTarget>(firstRepeating(parts, words), parts.cend());
}

// The reason of a socket whose reads never agree.
std::string unreliableText(std::uint8_t socket) {
  return "socket " + std::to_string(socket) + ": a chip answers, but " + std::to_string(kMostContentReads) +
         " reads of its words gave no two alike in a row: the contact is unreliable; check the chip's seating and "
         "the cable";
}

// The parts that answer with that width at the organisation and that the
// chip's contents allow, as lists name them; none when its reads never agree.
std::optional<std::vector<ChipTarget>> partsTheAnswerAllows(Microwire& bus, std::uint8_t socket, int bits,
                                                            Organisation mode) {
  std::optional<std::vector<ChipTarget>> parts = partsTheContentsAllow(bus, socket, partsWithAddressBits(bits, mode));
  if (parts) sortAsListed(*parts);
  return parts;
}

// The parts of one organisation that the contents allow, added to found;
// tells whether the contents ruled out any, when they were compared, and
// that the reads never agreed.
void addAllowedParts(Microwire& bus, std::uint8_t socket, const std::vector<ChipTarget>& parts, SocketProbe& found) {
  const std::optional<std::vector<ChipTarget>> allowed = partsTheContentsAllow(bus, socket, parts);
  if (!allowed) {
    found.unreliable = true;
    return;
  }
  if (parts.size() > 1) found.halvesDiffer = found.halvesDiffer.value_or(false) || allowed->size() < parts.size();
  found.parts.insert(found.parts.end(), allowed->begin(), allowed->end());
}

SocketProbe describeBothOrganisations(Microwire& bus, std::uint8_t socket, std::optional<int> bits8,
                                      std::optional<int> bits16) {
  const std::string prefix = "socket " + std::to_string(socket) + ": ";
  SocketProbe probe{false, "", bits8, bits16, {}, {}, std::nullopt, false};
  if (!bits8 && !bits16) {
    probe.line = prefix + "no chip answers";
    return probe;
  }
  if (heldLow(bits8) && heldLow(bits16)) {
    probe.line = heldLowText(socket);
    return probe;
  }
  const bool fixedOrganisation = bits8 && bits16 && *bits8 == *bits16;
  std::string widths;
  if (fixedOrganisation) {
    for (const Organisation mode : {kMode8, kMode16})
      addAllowedParts(bus, socket, partsWithAddressBits(*bits8, mode), probe);
    widths = std::to_string(*bits8) + " address bits";
  } else if (bits8 && bits16) {
    std::vector<ChipTarget> parts;
    for (const ChipTarget& part : partsWithAddressBits(*bits8, kMode8))
      if (chipGeometry(*part.chipType, kMode16).addressBits == *bits16) parts.push_back(part);
    addAllowedParts(bus, socket, parts, probe);
    // The ORG line chooses the organisation of such a chip.
    for (ChipTarget& part : probe.parts) part.mode.reset();
    widths = std::to_string(*bits8) + " address bits at 8-bit words, " + std::to_string(*bits16) + " at 16-bit words";
  }
  if (probe.unreliable) {
    probe.parts.clear();
    probe.halvesDiffer.reset();
    probe.line = unreliableText(socket);
    return probe;
  }
  if (probe.parts.empty()) {
    probe.line = prefix + "answers with " + bitsText(bits8) + " address bits at 8-bit words, " + bitsText(bits16) +
                 " at 16-bit words: no 93Cxx the program knows";
    return probe;
  }
  probe.known = true;
  sortAsListed(probe.parts);
  std::vector<std::string>& names = probe.candidates;
  for (const ChipTarget& part : probe.parts)
    names.push_back(fixedOrganisation ? nameOf(part) + " with " + wordsText(*part.mode) + " only" : nameOf(part));
  probe.line = fixedOrganisation
                   ? prefix + "fixed organisation, " + widths + " (" + platform::alternativesText(names) + ")"
                   : prefix + platform::alternativesText(names) + " (" + widths + ")";
  return probe;
}

// What the command line must add to name one of the parts: the choice
// between them, and the organisation of a chip whose ORG line chooses.
std::string argumentsToAdd(const std::vector<ChipTarget>& parts, bool orgPin, const ChipOptions& options,
                           bool orgKnown) {
  const std::string chip = std::string(options.chip) + " ";
  const std::string org = std::string(options.org) + " ";
  std::string add;
  if (parts.size() > 1) {
    std::vector<std::string> choices;
    for (const ChipTarget& part : parts)
      choices.push_back(chip + nameOf(part) + (orgPin ? "" : " " + org + orgText(*part.mode)));
    add = "the probe cannot tell them apart; add " + platform::alternativesText(choices);
  }
  if (orgPin && !orgKnown) add += (add.empty() ? "it has an ORG pin; add " : ", and ") + org + "8|16";
  return add;
}

}  // namespace

std::optional<ChipMismatch> chipMismatch(Microwire& bus, const ChipInSocket& chip) {
  const std::string socket = "socket " + std::to_string(chip.block);
  const std::optional<int> bits = issueProbeRead(bus, chip, kMostProbedAddressBits);
  if (!bits) return ChipMismatch{socket + ": no chip answers", true};
  if (heldLow(bits)) return ChipMismatch{heldLowText(chip.block)};
  const std::string wanted = std::string(chipName(chip.chipType));
  const std::string words = wordsText(chip.mode);
  const std::string found = socket + " answers with " + std::to_string(*bits) + " address bits at " + words;
  std::vector<std::string> names;
  if (*bits == chipGeometry(chip).addressBits) {
    // Only a larger part of the same width can prove the chip another.
    const ChipTarget named{chip.chipType, chip.mode};
    std::vector<ChipTarget> notSmaller = partsWithAddressBits(*bits, chip.mode);
    std::erase_if(notSmaller, [&named](const ChipTarget& part) { return wordCount(part) < wordCount(named); });
    const std::optional<std::vector<ChipTarget>> allowed = partsTheContentsAllow(bus, chip.block, notSmaller);
    // A stop cut the read short: the command that follows ends at once and says so.
    if (stopRequested()) return std::nullopt;
    if (!allowed) return ChipMismatch{unreliableText(chip.block)};
    if (wordCount(allowed->front()) <= wordCount(named)) return std::nullopt;
    for (const ChipTarget& part : *allowed) names.push_back(nameOf(part));
    return ChipMismatch{found + " and its words do not repeat every " + std::to_string(wordCount(named)) + ", as a " +
                        wanted + "'s do: a " + platform::alternativesText(names) + ", not a " + wanted};
  }
  const std::optional<std::vector<ChipTarget>> others = partsTheAnswerAllows(bus, chip.block, *bits, chip.mode);
  if (!others) return ChipMismatch{unreliableText(chip.block)};
  for (const ChipTarget& other : *others) names.push_back(nameOf(other));
  if (!names.empty()) return ChipMismatch{found + ": a " + platform::alternativesText(names) + ", not a " + wanted};
  // No chip of either organisation has that width at this one: a chip of
  // fixed organisation, answering as it does at the other.
  const Organisation otherMode = chip.mode == kMode8 ? kMode16 : kMode8;
  const std::optional<std::vector<ChipTarget>> otherOrganisation =
      partsTheAnswerAllows(bus, chip.block, *bits, otherMode);
  if (!otherOrganisation) return ChipMismatch{unreliableText(chip.block)};
  for (const ChipTarget& other : *otherOrganisation) names.push_back(nameOf(other) + " with " + wordsText(otherMode));
  const std::string like = names.empty() ? "" : ", as a " + platform::alternativesText(names) + " does";
  return ChipMismatch{found + like + ": not a " + wanted + " with " + words};
}

SocketProbe probeSocket(Microwire& bus, std::uint8_t socket) {
  // The chip type does not change a probe read.
  const std::optional<int> bits8 =
      issueProbeRead(bus, ChipInSocket{ChipType::k93C46, socket, kMode8}, kMostProbedAddressBits);
  const std::optional<int> bits16 =
      issueProbeRead(bus, ChipInSocket{ChipType::k93C46, socket, kMode16}, kMostProbedAddressBits);
  return describeBothOrganisations(bus, socket, bits8, bits16);
}

FoundChip findChip(Microwire& bus, std::uint8_t socket, const ChipOptions& options) {
  const SocketProbe probe = probeSocket(bus, socket);
  if (!probe.known) return {std::nullopt, probe.line, false, !probe.bits8 && !probe.bits16};
  const bool orgPin = !probe.parts.front().mode;
  const std::optional<Organisation> orgPinMode = options.mode ? options.mode : options.defaultMode;
  std::vector<ChipTarget> parts;
  for (ChipTarget part : probe.parts) {
    if (orgPin) part.mode = orgPinMode;
    if (orgPin || !options.mode || part.mode == options.mode) parts.push_back(part);
  }
  if (parts.empty()) {
    const Organisation own = *probe.parts.front().mode;
    return {std::nullopt,
            probe.line + ": it has no " + wordsText(*options.mode) + "; leave out " + options.org + " or give " +
                options.org + " " + orgText(own),
            false};
  }
  if (parts.size() == 1 && parts.front().mode) return {parts.front(), "", false};
  return {std::nullopt, probe.line + ": " + argumentsToAdd(parts, orgPin, options, orgPinMode.has_value()), true};
}

}  // namespace batch
