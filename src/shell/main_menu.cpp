#include "shell/main_menu.h"

#include "console/console.h"
#include "convert/converters.h"
#include "image/read_file.h"
#include "image/save_chip.h"
#include "settings/settings_dialog.h"

const std::array<MenuRow, kMenuRowCount> kMainMenuRows = {{
    {"Assembler", runConsole},
    {"Cteni souboru", readFileMenu},
    {"Zapis souboru", saveChipToFile},
    {"Nastaveni", settingsDialog},
    {"Prevod DEC/BIN", convertDecToBin},
    {"Prevod BIN/DEC", convertBinToDec},
    {"Prevod DEC/HEX", convertDecToHex},
    {"Prevod HEX/DEC", convertHexToDec},
    {"O programu", showAboutBox},
    {"Konec programu", nullptr},
}};
