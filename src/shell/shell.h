// The program itself: start-up, the main screen and menu, the about box.
#pragma once

#include "programmer/microwire.h"

// Runs the program from start-up to "Konec programu" on the adapter given.
// Ends through platform::endProgram (a ProgramExit) on every path.
[[noreturn]] void runProgram(Microwire& adapter);
