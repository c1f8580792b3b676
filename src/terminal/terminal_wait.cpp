#include "terminal/terminal_wait.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <csignal>

#include "terminal/signal_watch.h"

namespace kestrin {

namespace {

int millisecondsUntil(Nanos from, Nanos to) {
  if (to <= from) return 0;
  const auto ms = (to - from + Nanos(999'999)) / Nanos(1'000'000);
  return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

}  // namespace

int TerminalWait::pendingEndSignal() {
  if (signals_.quiet() && !hungUp_) [[likely]]
    return 0;
  if (!closed_) {
    if (signals_.takeSuspend()) events_.stopProgram();
    const bool resumed = signals_.takeResume();
    const bool resized = signals_.takeResize();
    if (resumed || resized) events_.showAgain(resized);
  }
  if (const int signal = signals_.pendingEndSignal(); signal != 0) return signal;
  return hungUp_ ? SIGHUP : 0;
}

bool TerminalWait::waitForInput(std::optional<Nanos> deadline) {
  int timeout = -1;
  if (deadline) {
    const Nanos now = clock_.now();
    if (now >= *deadline) return false;
    timeout = millisecondsUntil(now, *deadline);
  }
  pollfd waits[2] = {{inFd_, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
  if (poll(waits, 2, timeout) <= 0) return true;  // timed out, or a signal: look again
  if (waits[1].revents != 0) signals_.drainWake();
  // The terminal has gone away (what it sent before has been read).
  if ((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUp_ = true;
  return true;
}

}  // namespace kestrin
