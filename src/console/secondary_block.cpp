#include "console/secondary_block.h"

#include <string>

#include "console/command_syntax.h"
#include "console/console_state.h"
#include "console/operands.h"
#include "datafile/memory_image.h"
#include "platform/text.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"
#include "programmer/device_settings.h"

std::uint8_t secondaryType = kNoSecondary;
std::uint8_t secondaryBlock = kNoSecondary;

namespace {

// Copies always move bytes: both chips in the 8-bit organisation.
constexpr std::uint8_t kByteMode = 1;

std::uint16_t lastByteAddress(std::uint8_t chipType) { return chipGeometry(chipType, kByteMode).lastAddress; }

std::uint8_t otherSocket() { return deviceSettings.block == 1 ? 2 : 1; }

// The byte a decimal READ gave.
std::uint16_t decimalValue(const std::string& text) {
  return static_cast<std::uint16_t>(platform::integerOfText(text).value());
}

// Points the instructions at the secondary chip (mode stays as it is).
void switchToSecondary() {
  deviceSettings.chipType = secondaryType;
  deviceSettings.block = secondaryBlock;
}

// The COPY line's source byte from the primary into the target address of
// the secondary, all in byte mode; false when an operand failed its checks.
bool copyOneByte() {
  readOperands(ConsoleCommand::Copy);
  if (parseError || dataText.empty()) return false;
  checkAddress(deviceSettings.chipType);  // the source, on the primary
  if (parseError) return false;
  resultText = issueRead(addressValue, 0, true);

  switchToSecondary();
  addressValue = dataValue;  // the target, on the secondary
  checkAddress(secondaryType);
  if (parseError) return false;
  issueEwen();
  issueWrite(dataValue, decimalValue(resultText), 0);
  issueEwds();
  return true;
}

// The whole primary through the memory image into the same addresses of the
// secondary; the secondary's words above the primary's size are not touched.
void copyWholeChip() {
  const std::uint16_t last = lastByteAddress(deviceSettings.chipType);
  for (int address = 0; address <= last; ++address) {
    resultText = issueRead(static_cast<std::uint16_t>(address), 0, true);
    memoryImage.setEntry(address + 1, resultText);
  }
  switchToSecondary();
  issueEwen();
  for (int address = 0; address <= last; ++address)
    issueWrite(static_cast<std::uint16_t>(address), decimalValue(memoryImage.entry(address + 1)), 0);
  issueEwds();
}

}  // namespace

void defineCommand() {
  if (const std::uint8_t named = definedTypeOfLine(); named != 0) secondaryType = named;
  if (secondaryType == kNoSecondary) return;
  resultText = std::string(chipName(secondaryType));
  handleLine(" - v sekundarnim bloku " + resultText);
}

// Both copies switch the shared settings for their duration and put the
// primary's settings back on every path before they reply.
void copyCommand() {
  if (secondaryType == kNoSecondary) {
    handleLine(" - sekundarni blok nedef.");
    return;
  }
  const DeviceSettings savedSettings = deviceSettings;
  deviceSettings.mode = kByteMode;
  secondaryBlock = otherSocket();
  const bool copied = copyOneByte();
  deviceSettings = savedSettings;
  if (copied) handleLine(" - adresa " + addressText + " na adresu " + dataText);
}

void copyAllCommand() {
  if (secondaryType == kNoSecondary) {
    handleLine(" - sekundarni blok nedef.");
    return;
  }
  if (lastByteAddress(secondaryType) < lastByteAddress(deviceSettings.chipType)) {
    handleLine(" - sekundarni blok je mensi");
    return;
  }
  const DeviceSettings savedSettings = deviceSettings;
  deviceSettings.mode = kByteMode;
  secondaryBlock = otherSocket();
  copyWholeChip();
  deviceSettings = savedSettings;
  handleLine(" - prekopirovano do sekun.");
}

void forgetSecondary() {
  secondaryType = kNoSecondary;
  secondaryBlock = kNoSecondary;
}
