#include "platform/console_text.h"

#include <cstdio>

namespace platform {

void writeConsoleText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace platform
