// "Cteni souboru": choose a data file, take its header and view, program or
// switch the socket.
#pragma once

void readFileMenu();
