// Ending the program from anywhere: the exit unwinds to main, which closes
// the host and returns the code.
#pragma once

#include <string>

namespace platform {

struct ProgramExit {
  int code = 0;
  std::string report;  // one line for standard error, written after the screen closed; may be empty
};

// Exit codes of the program.
namespace exit_code {
constexpr int kOk = 0;
constexpr int kUnusable = 1;      // working directory unusable, graphics cannot be opened
constexpr int kFatal = 2;         // bad option, port cannot be opened, fatal file error
constexpr int kKeysRanOut = 3;    // headless key script used up
}  // namespace exit_code

[[noreturn]] void endProgram(int code);
// The fatal stop of a file error that the screens do not handle: one line on
// standard error after the screen is closed, exit code 2.
[[noreturn]] void fatalStop(const std::string& report);

}  // namespace platform
