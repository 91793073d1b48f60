#include "platform/program_exit.h"

namespace platform {

void endProgram(int code) { throw ProgramExit{code, {}}; }

void fatalStop(const std::string& report) { throw ProgramExit{exit_code::kFatal, report}; }

}  // namespace platform
