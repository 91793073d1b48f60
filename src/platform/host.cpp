#include "platform/host.h"

#include <cassert>

namespace platform {

namespace {

Host installed;

// The lines show every write before the program waits for a key or for time.
void flushBeforeWaiting() {
  if (installed.flushedBeforeWaits) installed.flushedBeforeWaits->flush();
}

}  // namespace

void installHost(const Host& host) { installed = host; }
const Host& installedHost() { return installed; }

Display& display() {
  assert(installed.display);
  return *installed.display;
}
Keyboard& keyboard() {
  assert(installed.keyboard);
  return *installed.keyboard;
}
Speaker& speaker() {
  assert(installed.speaker);
  return *installed.speaker;
}
Clock& clock() {
  assert(installed.clock);
  return *installed.clock;
}

std::uint8_t readKey() {
  flushBeforeWaiting();
  return keyboard().readKey();
}

std::uint8_t upCase(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c; }

void sound(int hertz) { speaker().sound(hertz); }
void noSound() { speaker().noSound(); }
void delay(int milliseconds) {
  flushBeforeWaiting();
  speaker().delay(milliseconds);
}
void beep(int hertz, int milliseconds) {
  sound(hertz);
  delay(milliseconds);
  noSound();
}

std::uint64_t nowMicros() { return clock().nowMicros(); }

}  // namespace platform
