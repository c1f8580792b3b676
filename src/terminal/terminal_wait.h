// The wait between the terminal's keyboard and its display: for input
// from the terminal, a signal, or a deadline, whichever comes first, and
// what the signals that stop, continue or reshape the program ask of the
// terminal on the way.
//
// The wait neither reads keys nor draws: a stop, a continue or a new
// window size is handed to the TerminalEvents (the Terminal, which gives
// the terminal back and takes it again, and has the display draw the
// whole screen anew).
#pragma once

#include <optional>

#include "console/devices.h"

namespace kestrin {

class SignalWatch;

// What the signals ask of the terminal.
class TerminalEvents {
 public:
  // SIGTSTP: give the terminal back, stop, and take it back once continued.
  virtual void stopProgram() = 0;
  // SIGCONT, or SIGWINCH (`resized`): show the whole screen again.
  virtual void showAgain(bool resized) = 0;

 protected:
  ~TerminalEvents() = default;
};

class TerminalWait {
 public:
  // Waits on the terminal's input `inFd` and on `signals`' wake-up.
  TerminalWait(Clock& clock, SignalWatch& signals, int inFd, TerminalEvents& events)
      : clock_(clock), signals_(signals), inFd_(inFd), events_(events) {}
  TerminalWait(const TerminalWait&) = delete;
  TerminalWait& operator=(const TerminalWait&) = delete;

  // Acts on a stop, a continue or a new size that has arrived; then the
  // terminating signal that is pending, SIGHUP once the terminal has gone
  // away, else 0.  Cheap when no signal has come: every console operation
  // asks.
  int pendingEndSignal();

  // Waits until the terminal has input, a signal arrives or `deadline`
  // passes on the clock (std::nullopt: no deadline).  False, without
  // waiting, when the deadline has passed already.
  bool waitForInput(std::optional<Nanos> deadline);

  // The terminal has been given back: signals are no longer acted on.
  void close() { closed_ = true; }

 private:
  Clock& clock_;
  SignalWatch& signals_;
  int inFd_;
  TerminalEvents& events_;
  bool hungUp_ = false;
  bool closed_ = false;
};

}  // namespace kestrin
