#include "support/in_process_tools.h"

#include <malloc.h>

#include "platform/graphics.h"

#ifdef __SANITIZE_ADDRESS__
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

ScreenAtDelays::ScreenAtDelays() : previous_(platform::installedHost()), inner_(*previous_.speaker) {
  platform::Host withSnapshots = previous_;
  withSnapshots.speaker = this;
  platform::installHost(withSnapshots);
}

ScreenAtDelays::~ScreenAtDelays() { platform::installHost(previous_); }

void ScreenAtDelays::delay(int milliseconds) {
  snapshots_.push_back({milliseconds, platform::screen()});
  inner_.delay(milliseconds);
}

std::size_t heapBytesInUse() {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer's allocator serves every allocation; malloc's own counts stay empty.
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace testsupport
