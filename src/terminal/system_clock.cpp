#include "terminal/system_clock.h"

#include <chrono>
#include <thread>

namespace kestrin {

Nanos SystemClock::now() {
  return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::sleepUntil(Nanos when) {
  // sleep_until goes back to sleep when a signal interrupts it, so the
  // promise "returns once `when` has passed" holds.
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(when)));
}

}  // namespace kestrin
