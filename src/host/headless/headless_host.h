// The headless host: no window and no audio. Keys come from the key script,
// waits are logged instead of slept, and the run ends with exit code 3 when
// the program waits for a key after the script is used up.
#pragma once

#include "host/script_session.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace host {

class HeadlessHost final : public platform::Display, public platform::Keyboard, public platform::Speaker {
 public:
  explicit HeadlessHost(ScriptSession& session) : session_(session) {}

  bool open() override { return true; }
  void close() override {}

  // Ends the program with exit code 3 after writing --screenshot, logging
  // end-of-keys and saying so on standard error when the script is used up;
  // with exit code 0, as a closed window does, once a stop signal has come
  // (host/stop_signals.h).
  std::uint8_t readKey() override;

  void sound(int hertz) override;
  void noSound() override;
  void delay(int milliseconds) override;

 private:
  ScriptSession& session_;
};

}  // namespace host
