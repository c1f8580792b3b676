// The hand-over of a caught fault signal to the action that stood before
// the program's own handler, for a handler that finds the fault is not
// its business (a crash, not a mapped source cut short) or has done its
// part (the terminal put back): what was there before takes the signal
// over as if the program had never caught it.
#pragma once

#include <csignal>

namespace kestrin {

// Puts `previous` back as the action for `signal` and calls it with the
// signal's own information (the faulting address, the registers), so
// that a sanitizer's report names the fault and not the program's
// handler; the default action is raised again, which ends the process as
// it would have without the program.  An ignored signal is left at that.
// A handler that returns: a fault of an instruction happens again, now
// in that action's hands.  Async-signal-safe.
void handOverSignal(int signal, const struct sigaction& previous, siginfo_t* info, void* context);

}  // namespace kestrin
