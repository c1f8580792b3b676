#include "console/signal_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace kestrin {

namespace {

// What the handlers record.  Global because a signal handler can reach
// nothing else: with the crash handler's data, the only global state.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gSuspend = 0;
volatile std::sig_atomic_t gResume = 0;
volatile std::sig_atomic_t gResize = 0;
volatile std::sig_atomic_t gWakeWrite = -1;
volatile std::sig_atomic_t gWatching = 0;

extern "C" void recordSignal(int signal) {
  const int savedErrno = errno;
  switch (signal) {
    case SIGTSTP: gSuspend = 1; break;
    case SIGCONT: gResume = 1; break;
    case SIGWINCH: gResize = 1; break;
    default:
      if (gEndSignal == 0) gEndSignal = signal;
      break;
  }
  if (gWakeWrite >= 0) {
    const char byte = 0;
    // The pipe is non-blocking: when it is full, a wake-up is pending anyway.
    [[maybe_unused]] const auto written = write(gWakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

bool take(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

SignalWatch::SignalWatch(bool terminalSignals) : terminalSignals_(terminalSignals) {
  if (gWatching) throw std::logic_error("a SignalWatch exists already");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  wakeRead_ = fds[0];
  gWakeWrite = fds[1];
  gEndSignal = 0;
  gSuspend = 0;
  gResume = 0;
  gResize = 0;
  gWatching = 1;
  for (const int signal : kEndSignals) catchSignal(signal);
  if (terminalSignals_) {
    for (const int signal : kTerminalSignals) catchSignal(signal);
  }
}

SignalWatch::~SignalWatch() {
  for (const int signal : kEndSignals) sigaction(signal, &previous_[signal], nullptr);
  if (terminalSignals_) {
    for (const int signal : kTerminalSignals) sigaction(signal, &previous_[signal], nullptr);
  }
  const int writeEnd = gWakeWrite;
  gWakeWrite = -1;
  close(writeEnd);
  close(wakeRead_);
  gWatching = 0;
}

void SignalWatch::catchSignal(int signal) {
  struct sigaction action = {};
  action.sa_handler = recordSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocking calls return with EINTR
  sigaction(signal, &action, &previous_[signal]);
}

bool SignalWatch::quiet() const {
  return gEndSignal == 0 && gSuspend == 0 && gResume == 0 && gResize == 0;
}

int SignalWatch::pendingEndSignal() const { return gEndSignal; }
bool SignalWatch::takeSuspend() { return take(gSuspend); }
bool SignalWatch::takeResume() { return take(gResume); }
bool SignalWatch::takeResize() { return take(gResize); }

void SignalWatch::drainWake() {
  char buffer[64];
  while (read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

void SignalWatch::stopProcess() {
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  struct sigaction mine;
  sigaction(SIGTSTP, &defaultAction, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  kill(getpid(), SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
  gSuspend = 0;
}

}  // namespace kestrin
