#include "shell/main_menu.h"

#include "image/read_file.h"

const std::array<MenuRow, kMenuRowCount> kMainMenuRows = {{
    {"Assembler", nullptr},
    {"Cteni souboru", readFileMenu},
    {"Zapis souboru", nullptr},
    {"Nastaveni", nullptr},
    {"Prevod DEC/BIN", nullptr},
    {"Prevod BIN/DEC", nullptr},
    {"Prevod DEC/HEX", nullptr},
    {"Prevod HEX/DEC", nullptr},
    {"O programu", showAboutBox},
    {"Konec programu", nullptr},
}};
