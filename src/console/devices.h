// The small interfaces behind which the real devices sit.  Console holds
// the logic (writing rules, line editor, tone and pause arithmetic); these
// only move bytes, samples and time.  The real ones are in terminal/ (the
// terminal, the batch form's devices, the clock) and sound/ (the sound
// card, the recording); tests use a scripted keyboard, a virtual clock, a
// recording speaker and a recording display instead.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "console/screen.h"

namespace kestrin {

// Time on the program's own clock, from an arbitrary origin.
using Nanos = std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos now() = 0;
  // Returns at once when `when` has passed.
  virtual void sleepUntil(Nanos when) = 0;
};

// A key as the PC keyboard gives it: one byte for an ordinary key (its
// code page 437 character code; Enter 13, Esc 27, Backspace 8, Ctrl+C 3),
// or the byte 0 followed by the PC scan code for an extended key.
using Key = std::string;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key typed, waiting at most until `deadline` on the clock
  // (std::nullopt: wait as long as it takes; a deadline already passed:
  // do not wait).  Returns std::nullopt when no key came in time.
  virtual std::optional<Key> readKey(std::optional<Nanos> deadline) = 0;
  // A terminating signal (SIGTERM or another that SignalWatch catches)
  // that arrived and has not been acted on yet, else 0.  Cheap: called by
  // every console operation.
  virtual int pendingEndSignal() { return 0; }
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // False when no tone can sound (no device, or sound switched off):
  // then `tone` does not wait for anything.
  virtual bool canSound() = 0;
  // Sounds a square wave of `hz` (0: silence of the same length) for
  // `length`, starting at `start` on the program's clock, which is never
  // earlier than the end of the tone played before.
  virtual void play(int hz, Nanos start, Nanos length) = 0;
  // Drops whatever is queued and silences the speaker at once.
  virtual void silence() = 0;
  // Lets what the device still holds sound out, for a device that plays
  // behind the program's clock (a busy sound server): returns once it has
  // been played.  Console has waited on the clock for the last tone's end
  // before; a speaker that holds nothing of its own returns at once.
  virtual void drain() {}
};

class Display {
 public:
  virtual ~Display() = default;
  // The screen has changed.  The display may hold the change back for at
  // most one frame (1/60 s) to coalesce many small writes.
  virtual void changed(const Screen& screen, const CursorState& cursor) = 0;
  // Bring the display fully up to date now: called before every wait and
  // at the end.
  virtual void flush(const Screen& screen, const CursorState& cursor) = 0;
  // The short beep of byte 7 and of refused keys.
  virtual void beep() = 0;
};

}  // namespace kestrin
