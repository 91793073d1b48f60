// "Cteni souboru": choose a data file, take its header and view, program or
// switch the socket.
#pragma once

#include <string>

void readFileMenu();

// "Programovani pameti": EWEN, every word of the data file diskName (its name
// in the working directory, extension included) written into the chip in the
// current socket with the current chip type and mode, EWDS.
void programFromFile(const std::string& diskName);
