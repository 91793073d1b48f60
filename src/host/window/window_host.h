// The window host: an SDL2 window showing the surface at an integer scale,
// the keyboard from SDL key events (key script first, then live keys), and a
// square-wave tone for the speaker.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/script_session.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/surface.h"

namespace host {

class WindowHost final : public platform::Display, public platform::Keyboard, public platform::Speaker {
 public:
  // scale 0: the largest integer factor that fits the desktop, at most 3.
  WindowHost(const platform::Surface& surface, ScriptSession& session, int scale);
  ~WindowHost() override;

  bool open() override;
  void close() override;

  // Shows the surface, then delivers the script's keys and after them live
  // keys, waiting for events without spinning. A closed window, or a stop
  // signal (host/stop_signals.h), ends the program with exit code 0.
  std::uint8_t readKey() override;

  // The tone plays through SDL audio, also before the window opens; without
  // an audio output the program stays silent.
  void sound(int hertz) override;
  void noSound() override;
  // Shows the surface and sleeps for real, keeping the window alive; a
  // closed window or a stop signal cuts the wait short.
  void delay(int milliseconds) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The key bytes one SDL event gives, by the program's key map: extended keys
// (also the keypad's with Num Lock off) as 0 and their scan code, Enter 13,
// Esc 27, Backspace 8, Tab 9, Ctrl+A..Z as 1..26, printable ASCII characters
// (from text input) as typed. Events that give no key (key releases,
// Alt+Enter, modifiers, key presses of printable keys) give nothing.
std::vector<std::uint8_t> keyBytesOfEvent(const SDL_Event& event);

}  // namespace host
