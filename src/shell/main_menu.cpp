#include "shell/main_menu.h"

#include "console/console.h"

const std::array<MenuRow, kMenuRowCount> kMainMenuRows = {{
    {"Assembler", runConsole},
    {"Cteni souboru", nullptr},
    {"Zapis souboru", nullptr},
    {"Nastaveni", nullptr},
    {"Prevod DEC/BIN", nullptr},
    {"Prevod BIN/DEC", nullptr},
    {"Prevod DEC/HEX", nullptr},
    {"Prevod HEX/DEC", nullptr},
    {"O programu", showAboutBox},
    {"Konec programu", nullptr},
}};
