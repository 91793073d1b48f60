// Execution of a finished console line.
#pragma once

// Runs the command in lineBuffer and writes its reply beside the line; a line
// no command handled keeps lineUnhandled set. Not called for CLS lines.
void dispatchLine();
