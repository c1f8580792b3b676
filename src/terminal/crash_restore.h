// The last resort that gives the user a working terminal back when
// Kestrin dies without unwinding: a crash signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS) or an exception that nothing caught.
//
// The handler may do only what is async-signal-safe, so everything it
// needs is prepared beforehand: the terminal modes found at start and the
// bytes that reset the display (cursor shown in its usual shape, plain
// attributes, keypad mode left).  It puts the modes back with tcsetattr,
// writes the bytes with write(2), and then hands the signal on to what was
// there before install(): the handler installed before Kestrin's (a
// sanitizer's, which then reports the fault), called with the signal's
// own information, or the default action, which ends the process as it
// would have.
#pragma once

#include <termios.h>

#include <string_view>

namespace kestrin::crash_restore {

// Records what the handler will restore: the modes `saved` of the
// terminal on `fd`, and the reset bytes (at most 255).  Called once the
// terminal is opened and before install().
void prepare(int fd, const termios& saved, std::string_view resetBytes);

// From now on a crash restores the terminal first, then goes on to the
// action each crash signal had before.  Installed once at start-up,
// after prepare().
void install();

// Restores the terminal now if it is still in Kestrin's hands (the next
// call does nothing).  Async-signal-safe.
void restoreNow();

// The terminal was restored the ordinary way: nothing left to do.
void disarm();

}  // namespace kestrin::crash_restore
