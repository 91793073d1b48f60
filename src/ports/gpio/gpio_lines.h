// The lines of one GPIO chip through libgpiod, in the calls of the one major
// version this build is made with (1.x on Debian 12, 2.x on newer
// distributions; CMake picks gpiod_v1_lines.cpp or gpiod_v2_lines.cpp from
// the installed version). A call that fails returns false (or nothing) and
// leaves errno as the library set it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ports {

class GpioLines {
 public:
  GpioLines();
  // Releases the requested lines and closes the chip.
  ~GpioLines();
  GpioLines(const GpioLines&) = delete;
  GpioLines& operator=(const GpioLines&) = delete;

  // Opens the chip: a path, or a name such as gpiochip0, or its number
  // (1.x also finds a chip by its label; a label hidden by a chip this user
  // may not open fails as not permitted, not as absent).
  bool open(const std::string& chip);
  unsigned lineCount();
  // Who holds the line: nothing while it is free, "" for a user without a name.
  std::optional<std::string> holderOf(unsigned offset);
  // Requests the outputs driven low and the inputs with the pull-up bias,
  // all for consumer. The order of each list is the order of the values below.
  bool request(const std::vector<unsigned>& outputs, const std::vector<unsigned>& inputs, const char* consumer);
  // Sets every output to its value (0 or 1), in one call.
  bool setOutputs(const int* values);
  // Reads every input into values, in one call.
  bool readInputs(int* values);

 private:
  struct Handles;  // the library's objects of this version
  std::unique_ptr<Handles> handles_;
};

}  // namespace ports
