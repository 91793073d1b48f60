// The ten rows of the main menu and the screen each opens.
#pragma once

#include <array>
#include <string_view>

#include "screen_common/interactive_run.h"

struct MenuRow {
  std::string_view text;                // Czech, translated where it is shown
  void (*screen)(InteractiveRun& run);  // opened by Enter; nullptr: the row opens nothing
};

constexpr int kMenuRowCount = 10;
constexpr int kAboutRow = 9;  // shows the about box
constexpr int kExitRow = 10;  // "Konec programu"

// Rows 1..10 at index 0..9.
extern const std::array<MenuRow, kMenuRowCount> kMainMenuRows;

// The about box of row 9: shown until Esc, then erased.
void showAboutBox();
