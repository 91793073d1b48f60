// The simulated adapter cannot be set up.
#pragma once

#include <stdexcept>

namespace sim {

// what() is a one-line reason naming the file or directory at fault.
struct SetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace sim
