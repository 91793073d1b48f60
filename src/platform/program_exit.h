// Ending the program from anywhere: the exit unwinds to main, which closes
// the host and returns the code. It is no error: what went wrong is thrown as
// a platform::Error.
#pragma once

namespace platform {

struct ProgramExit {
  int code = 0;
};

// Exit codes of the program.
namespace exit_code {
constexpr int kOk = 0;
constexpr int kUnusable = 1;    // working directory unusable, graphics cannot be opened
constexpr int kFatal = 2;       // bad option, port cannot be opened, fatal file error
constexpr int kKeysRanOut = 3;  // headless key script used up
}  // namespace exit_code

[[noreturn]] void endProgram(int code);

}  // namespace platform
