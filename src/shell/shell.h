// The program itself: start-up, the main screen and menu, the about box.
#pragma once

// Runs the program from start-up to "Konec programu". Ends through
// platform::endProgram (a ProgramExit) on every path.
[[noreturn]] void runProgram();
