// The bottom bar of the main screen showing the current DeviceSettings.
// Each painter erases its field and draws its text; it leaves fill solid
// light grey and drawing colour black.
#pragma once

void paintStatusType();
void paintStatusBlock();
void paintStatusMode();
// The three painters in that order, then drawing colour white.
void repaintStatusPanel();
