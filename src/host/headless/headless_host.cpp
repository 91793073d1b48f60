#include "host/headless/headless_host.h"

#include <cstdio>
#include <string>

#include "platform/program_exit.h"
#include "platform/stop_signals.h"

namespace host {

std::uint8_t HeadlessHost::readKey() {
  if (platform::stopRequested()) platform::endProgram(platform::exit_code::kOk);
  if (const auto key = session_.nextKey()) return *key;
  if (platform::stopRequested())
    platform::endProgram(platform::exit_code::kOk);  // the stop came while it waited for the script
  session_.writeFinalScreenshot();
  session_.log().write("end-of-keys");
  // Exit code 3 alone does not tell a script that ends too early from a crash.
  std::fputs("prog93: the key script ran out while the program waited for a key\n", stderr);
  platform::endProgram(platform::exit_code::kKeysRanOut);
}

void HeadlessHost::sound(int hertz) { session_.log().write("sound " + std::to_string(hertz)); }
void HeadlessHost::noSound() { session_.log().write("nosound"); }
void HeadlessHost::delay(int milliseconds) { session_.log().write("delay " + std::to_string(milliseconds)); }

}  // namespace host
