// The bottom bar of the main screen showing the chip the screens work on.
// Each painter erases its field and draws its text; it leaves fill solid
// light grey and drawing colour black.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/chip_in_socket.h"

// "Pamet typu " (translated) and the chip's name, as the panel and the settings dialog show it.
std::string chipTypeText(ScreenChipType chipType);

void paintStatusType(const ScreenChip& chip);
void paintStatusBlock(const ScreenChip& chip);
void paintStatusMode(const ScreenChip& chip);
// The three painters in that order, then drawing colour white.
void repaintStatusPanel(const ScreenChip& chip);
