#include "shell/main_menu.h"

#include "console/console.h"
#include "convert/converters.h"

const std::array<MenuRow, kMenuRowCount> kMainMenuRows = {{
    {"Assembler", runConsole},
    {"Cteni souboru", nullptr},
    {"Zapis souboru", nullptr},
    {"Nastaveni", nullptr},
    {"Prevod DEC/BIN", convertDecToBin},
    {"Prevod BIN/DEC", convertBinToDec},
    {"Prevod DEC/HEX", convertDecToHex},
    {"Prevod HEX/DEC", convertHexToDec},
    {"O programu", showAboutBox},
    {"Konec programu", nullptr},
}};
