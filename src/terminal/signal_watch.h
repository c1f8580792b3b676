// The signals that end, suspend or reshape Kestrin, caught and recorded.
//
// The handlers only record what arrived and wake whoever waits for keys;
// the program acts on it at its next console operation: it closes its
// files and restores the terminal before it ends (every signal whose
// default action ends a process and that is not a crash: SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
// SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals),
// restores the terminal before it stops (SIGTSTP), and redraws after it
// continues (SIGCONT) or the terminal changes size (SIGWINCH).  The crash
// signals are crash_restore's.
//
// SIGXFSZ ends the program only when another process sends it: the one
// that a write past the file size limit raises is left to the write,
// which fails (EFBIG) and is reported, naming its file.
//
// The batch form ignores SIGPIPE instead: a reader of standard output that
// has gone away is no reason to stop writing routine files; the write to
// standard output fails (EPIPE) and the end says so.  The listing for
// scripts writes no file and has nothing to store: standard output is all
// it does, so SIGPIPE keeps its default action there, and a reader that
// has gone (`kestrin --list big | head -n 1`) ends it at once and quietly,
// killed by SIGPIPE, as it ends ls, grep or cat.
// The handlers are installed without SA_RESTART, so a blocking wait
// returns at once as well, and every one writes a byte into a pipe that a
// waiting poll() also watches.
//
// Only one SignalWatch may exist at a time: signal dispositions belong to
// the whole process.
#pragma once

#include <csignal>
#include <vector>

namespace kestrin {

class SignalWatch {
 public:
  // `terminalSignals`: also catch SIGTSTP, SIGCONT and SIGWINCH, and
  // SIGPIPE as an ending signal (only when drawing on a terminal; the
  // batch form keeps the defaults of the first three and ignores SIGPIPE).
  // `readerGoneEnds` (the batch form only): SIGPIPE is set to its
  // default action, which ends the process at once, instead of being
  // ignored.  Throws std::system_error when its wake-up pipe cannot be
  // made (no descriptor left).
  explicit SignalWatch(bool terminalSignals, bool readerGoneEnds = false);
  ~SignalWatch();  // puts back the dispositions found at start
  // The process ends right after this watch: the dispositions found at
  // start are not put back (a system call for each, for nothing).
  void leaveDispositionsAtEnd() { restore_ = false; }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // True when no signal is waiting to be acted on: the one check made on
  // every console operation, so it must stay cheap.
  bool quiet() const;
  // The first terminating signal that arrived, or 0.
  int pendingEndSignal() const;
  // Whether SIGTSTP, SIGCONT or SIGWINCH arrived since the last ask.
  // takeSuspend() is false when a SIGCONT came after the SIGTSTP: the
  // stop is over before the program could act on it.
  bool takeSuspend();
  bool takeResume();
  bool takeResize();

  // Readable while a signal has arrived that drainWake() has not cleared.
  int wakeFd() const { return wakeRead_; }
  void drainWake();

  // Stops the process as SIGTSTP would have (the caller has restored the
  // terminal), and returns once it is continued.  Does not stop when a
  // SIGCONT has come since the SIGTSTP: nothing would continue it then.
  void stopProcess();

  // Every signal that ends the process and is caught here, for tests.
  static const std::vector<int>& endSignals();

 private:
  static constexpr int kTerminalSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

  void catchSignal(int signal);
  void setDisposition(int signal, void (*handler)(int));

  bool terminalSignals_;
  bool readerGoneEnds_;
  bool restore_ = true;
  int wakeRead_ = -1;
  struct sigaction previous_[NSIG] = {};
  bool changed_[NSIG] = {};
  std::sig_atomic_t suspendTaken_ = 0;  // the SIGTSTP that takeSuspend() handed on
};

}  // namespace kestrin
