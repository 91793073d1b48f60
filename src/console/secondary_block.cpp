#include "console/secondary_block.h"

#include <string>
#include <vector>

#include "console/command_syntax.h"
#include "console/console_state.h"
#include "console/operands.h"
#include "datafile/memory_image.h"
#include "platform/translation.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"

namespace {

// Copies always move bytes: both chips in the 8-bit organisation.
constexpr Organisation kByteMode = Organisation::Words8;

std::uint16_t lastByteAddress(ChipType chipType) { return chipGeometry(chipType, kByteMode).lastAddress; }

std::uint8_t otherSocket(const ChipInSocket& primary) { return primary.block == 1 ? 2 : 1; }

// The same chip in byte mode.
ChipInSocket inBytes(const ChipInSocket& chip) { return {chip.chipType, chip.block, kByteMode}; }

// The secondary chip of that type, in byte mode, in the socket the primary leaves free.
ChipInSocket secondaryInBytes(ScreenChipType secondaryType, const ChipInSocket& primary) {
  return {secondaryType, otherSocket(primary), kByteMode};
}

// The COPY line's source byte from the primary into the target address of
// the secondary; false when an operand failed its checks.
bool copyOneByte(Microwire& bus, ConsoleState& state, const ChipInSocket& primary, const ChipInSocket& secondary) {
  readOperands(state, ConsoleCommand::Copy, primary);
  if (state.parseError || state.dataText.empty()) return false;
  checkAddress(state, primary);  // the source
  if (state.parseError) return false;
  const std::uint16_t byte = issueRead(bus, primary, state.addressValue, 0);
  state.resultText = std::to_string(byte);

  state.addressValue = state.dataValue;  // the target
  checkAddress(state, secondary);
  if (state.parseError) return false;
  issueEwen(bus, secondary);
  issueWrite(bus, secondary, state.dataValue, byte, 0);
  issueEwds(bus, secondary);
  return true;
}

// The whole primary through the memory image (in decimal) into the same
// addresses of the secondary; the secondary's words above the primary's
// size are not touched.
void copyWholeChip(Microwire& bus, ConsoleState& state, MemoryImage& image, const ChipInSocket& primary,
                   const ChipInSocket& secondary) {
  const std::uint16_t last = lastByteAddress(primary.chipType);
  std::vector<std::uint16_t> bytes;
  for (int address = 0; address <= last; ++address) {
    bytes.push_back(issueRead(bus, primary, static_cast<std::uint16_t>(address), 0));
    state.resultText = std::to_string(bytes.back());
    image.setEntry(address + 1, state.resultText);
  }
  issueEwen(bus, secondary);
  for (int address = 0; address <= last; ++address)
    issueWrite(bus, secondary, static_cast<std::uint16_t>(address), bytes[static_cast<std::size_t>(address)], 0);
  issueEwds(bus, secondary);
}

}  // namespace

void defineCommand(InteractiveRun& run, ConsoleState& state) {
  if (const std::optional<ScreenChipType> named = definedTypeOfLine(state)) run.secondaryType = named;
  if (!run.secondaryType) return;
  state.resultText = std::string(chipName(*run.secondaryType));
  handleLine(state, platform::translated(" - v sekundarnim bloku ") + state.resultText);
}

// Both copies move bytes, whatever organisation the settings name.
void copyCommand(InteractiveRun& run, ConsoleState& state) {
  const ChipInSocket primary = run.chip;
  if (!run.secondaryType) {
    handleLine(state, platform::translated(" - sekundarni blok nedef."));
    return;
  }
  if (copyOneByte(run.adapter, state, inBytes(primary), secondaryInBytes(*run.secondaryType, primary)))
    handleLine(state, platform::translated(" - adresa ") + state.addressText + platform::translated(" na adresu ") +
                          state.dataText);
}

void copyAllCommand(InteractiveRun& run, ConsoleState& state) {
  const ChipInSocket primary = run.chip;
  if (!run.secondaryType) {
    handleLine(state, platform::translated(" - sekundarni blok nedef."));
    return;
  }
  if (lastByteAddress(*run.secondaryType) < lastByteAddress(primary.chipType)) {
    handleLine(state, platform::translated(" - sekundarni blok je mensi"));
    return;
  }
  copyWholeChip(run.adapter, state, run.image, inBytes(primary), secondaryInBytes(*run.secondaryType, primary));
  handleLine(state, platform::translated(" - prekopirovano do sekun."));
}

void forgetSecondary(InteractiveRun& run) { run.secondaryType.reset(); }
