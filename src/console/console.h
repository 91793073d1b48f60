// "Assembler": the command console.
#pragma once

void runConsole();
