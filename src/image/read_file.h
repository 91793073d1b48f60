// "Cteni souboru": choose a data file, take its header and view, program or
// switch the socket.
#pragma once

#include <string>

#include "programmer/chip_in_socket.h"
#include "screen_common/interactive_run.h"

void readFileMenu(InteractiveRun& run);

// "Programovani pameti": the data file diskName (its name in the working
// directory, extension included) loaded into image, then EWEN, every word of
// image written into chip, EWDS.
void programFromFile(Microwire& bus, MemoryImage& image, const ScreenChip& chip, const std::string& diskName);
