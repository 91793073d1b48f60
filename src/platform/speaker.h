// The PC speaker and the fixed waits of the program.
#pragma once

namespace platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Starts a continuous tone of the given frequency in Hz.
  virtual void sound(int hertz) = 0;
  // Stops the tone.
  virtual void noSound() = 0;
  // Waits the given number of milliseconds (a headless host only logs it).
  virtual void delay(int milliseconds) = 0;
};

void sound(int hertz);
void noSound();
void delay(int milliseconds);

// sound, delay, noSound: a tone of fixed length.
void beep(int hertz, int milliseconds);

}  // namespace platform
