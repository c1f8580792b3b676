#include "terminal/signal_watch.h"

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
// SIGTSTP and SIGCONT are recorded by their place in the order of arrival
// (0: none since the last take), so that a continue that came after the
// stop is known to have undone it.  The handlers block each other, so the
// counter is never raced.
volatile std::sig_atomic_t gArrivals = 0;
volatile std::sig_atomic_t gSuspend = 0;
volatile std::sig_atomic_t gResume = 0;
volatile std::sig_atomic_t gResize = 0;
volatile std::sig_atomic_t gWakeWrite = -1;
volatile std::sig_atomic_t gWatching = 0;

extern "C" void recordSignal(int signal) {
  const int savedErrno = errno;
  switch (signal) {
    case SIGTSTP: gArrivals = gArrivals + 1; gSuspend = gArrivals; break;
    case SIGCONT: gArrivals = gArrivals + 1; gResume = gArrivals; break;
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

// SIGXFSZ comes two ways.  A write past the file size limit
// (RLIMIT_FSIZE) sends it to the writer itself, from its own process id;
// the write then fails with EFBIG, and that failure is reported as any
// failed write is, naming the file.  Only one sent by another process
// ends the program as SIGTERM does.
extern "C" void recordFileSizeSignal(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) return;
  recordSignal(signal);
}

bool take(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

// The signals whose default action ends the process without a core dump,
// or with one for a cause that is no crash of Kestrin's own (SIGQUIT, a
// CPU or file size limit): they end Kestrin the way SIGTERM does.
std::vector<int> makeEndSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGALRM,
                              SIGUSR1, SIGUSR2,   SIGXCPU, SIGXFSZ, SIGVTALRM,
                              SIGPROF, SIGIO,     SIGPWR,  SIGSTKFLT};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

}  // namespace

const std::vector<int>& SignalWatch::endSignals() {
  static const std::vector<int> signals = makeEndSignals();
  return signals;
}

SignalWatch::SignalWatch(bool terminalSignals, bool readerGoneEnds)
    : terminalSignals_(terminalSignals), readerGoneEnds_(readerGoneEnds && !terminalSignals) {
  if (gWatching) throw std::logic_error("a SignalWatch exists already");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "the signal wake-up pipe");
  wakeRead_ = fds[0];
  gWakeWrite = fds[1];
  gEndSignal = 0;
  gSuspend = 0;
  gResume = 0;
  gResize = 0;
  gArrivals = 0;
  gWatching = 1;
  for (const int signal : endSignals()) {
    if (signal == SIGPIPE && !terminalSignals_) {
      setDisposition(signal, readerGoneEnds_ ? SIG_DFL : SIG_IGN);
    } else {
      catchSignal(signal);
    }
  }
  if (terminalSignals_) {
    for (const int signal : kTerminalSignals) catchSignal(signal);
  }
}

SignalWatch::~SignalWatch() {
  for (int signal = 1; signal < NSIG; ++signal)
    if (changed_[signal] && restore_) sigaction(signal, &previous_[signal], nullptr);
  const int writeEnd = gWakeWrite;
  gWakeWrite = -1;
  close(writeEnd);
  close(wakeRead_);
  gWatching = 0;
}

void SignalWatch::catchSignal(int signal) {
  if (signal != SIGXFSZ) {
    setDisposition(signal, recordSignal);
    return;
  }
  struct sigaction action = {};
  action.sa_sigaction = recordFileSizeSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;  // no SA_RESTART, as below
  if (sigaction(signal, &action, &previous_[signal]) == 0) changed_[signal] = true;
}

void SignalWatch::setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocking calls return with EINTR
  if (sigaction(signal, &action, &previous_[signal]) == 0) changed_[signal] = true;
}

bool SignalWatch::quiet() const {
  return gEndSignal == 0 && gSuspend == 0 && gResume == 0 && gResize == 0;
}

int SignalWatch::pendingEndSignal() const { return gEndSignal; }
bool SignalWatch::takeSuspend() {
  const std::sig_atomic_t suspend = gSuspend;
  if (suspend == 0) return false;
  gSuspend = 0;
  if (gResume > suspend) return false;  // continued already: nothing to stop for
  suspendTaken_ = suspend;
  return true;
}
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
  // SIGCONT is held back while it is decided whether to stop: one that
  // has come since the SIGTSTP means the stop is over already, and one
  // that comes while stopped still continues the process.
  sigset_t cont;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &cont, &before);
  if (gResume <= suspendTaken_) {
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    kill(getpid(), SIGTSTP);  // stops here until SIGCONT
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);  // the SIGCONT handler runs now
  sigaction(SIGTSTP, &mine, nullptr);
  gSuspend = 0;
}

}  // namespace kestrin
