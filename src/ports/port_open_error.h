// The failure of a port back-end to open.
#pragma once

#include <stdexcept>

namespace ports {

// The port cannot be opened; what() is the one-line reason, naming the
// device and the system's reason.
struct PortOpenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace ports
