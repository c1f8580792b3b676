// The signals that end, suspend or reshape Kestrin, caught and recorded.
//
// The handlers only record what arrived and wake whoever waits for keys;
// the program acts on it at its next console operation: it closes its
// files and restores the terminal before it ends (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT), restores the terminal before it stops (SIGTSTP), and redraws
// after it continues (SIGCONT) or the terminal changes size (SIGWINCH).
// The handlers are installed without SA_RESTART, so a blocking wait
// returns at once as well, and every one writes a byte into a pipe that a
// waiting poll() also watches.
//
// Only one SignalWatch may exist at a time: signal dispositions belong to
// the whole process.
#pragma once

#include <csignal>

namespace kestrin {

class SignalWatch {
 public:
  // `terminalSignals`: also catch SIGTSTP, SIGCONT and SIGWINCH (only
  // when drawing on a terminal; the batch form keeps their defaults).
  explicit SignalWatch(bool terminalSignals);
  ~SignalWatch();  // puts back the dispositions found at start
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // True when no signal is waiting to be acted on: the one check made on
  // every console operation, so it must stay cheap.
  bool quiet() const;
  // The first terminating signal that arrived, or 0.
  int pendingEndSignal() const;
  // Whether SIGTSTP, SIGCONT or SIGWINCH arrived since the last ask.
  bool takeSuspend();
  bool takeResume();
  bool takeResize();

  // Readable while a signal has arrived that drainWake() has not cleared.
  int wakeFd() const { return wakeRead_; }
  void drainWake();

  // Stops the process as SIGTSTP would have (the caller has restored the
  // terminal), and returns once it is continued.
  void stopProcess();

 private:
  static constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  static constexpr int kTerminalSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

  void catchSignal(int signal);

  bool terminalSignals_;
  int wakeRead_ = -1;
  struct sigaction previous_[NSIG] = {};
};

}  // namespace kestrin
