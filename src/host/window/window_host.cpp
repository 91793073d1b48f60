// Interim: the SDL2 window host is being written. Until it lands, opening
// graphics in a window fails (exit code 1) and only --headless runs.
#include <cstdio>

#include "host/window/window_host.h"

namespace host {
struct WindowHost::Impl {};
WindowHost::WindowHost(const platform::Surface&, ScriptSession&, int) : impl_(nullptr) {}
WindowHost::~WindowHost() = default;
bool WindowHost::open() {
  std::fputs("prog93: cannot open graphics: this build has no window host yet\n", stderr);
  return false;
}
void WindowHost::close() {}
std::uint8_t WindowHost::readKey() { return 0; }
void WindowHost::sound(int) {}
void WindowHost::noSound() {}
void WindowHost::delay(int) {}
}  // namespace host
