// The host's services, installed once by main before the program runs.
#pragma once

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/port.h"
#include "platform/speaker.h"

namespace platform {

struct Host {
  Display* display = nullptr;
  Keyboard* keyboard = nullptr;
  Speaker* speaker = nullptr;
  Clock* clock = nullptr;
  // The port whose held-back accesses go out before the program waits for a
  // key or for time; the code that drives a port is handed it, never this.
  ParallelPort* flushedBeforeWaits = nullptr;
};

// Makes these services the ones every platform call uses. The objects must
// outlive the program run.
void installHost(const Host& host);
const Host& installedHost();

Display& display();
Keyboard& keyboard();
Speaker& speaker();
Clock& clock();

}  // namespace platform
