#include "shell/main_menu.h"

#include "image/save_chip.h"
#include "settings/settings_dialog.h"

const std::array<MenuRow, kMenuRowCount> kMainMenuRows = {{
    {"Assembler", nullptr},
    {"Cteni souboru", nullptr},
    {"Zapis souboru", saveChipToFile},
    {"Nastaveni", settingsDialog},
    {"Prevod DEC/BIN", nullptr},
    {"Prevod BIN/DEC", nullptr},
    {"Prevod DEC/HEX", nullptr},
    {"Prevod HEX/DEC", nullptr},
    {"O programu", showAboutBox},
    {"Konec programu", nullptr},
}};
