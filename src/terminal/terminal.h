// The real terminal, driven with ncursesw: it starts ncurses on the
// terminal, sets the terminal's modes for raw keys, and gives the
// terminal back at the end.  Its three pieces do the rest: the display
// (terminal_display.h) shows the 80 x 25 PC screen, the keyboard
// (terminal_keyboard.h) turns what is typed into PC keys, and the wait
// between them (terminal_wait.h) watches for input and signals.  Reading
// a key draws nothing; the terminal itself acts on what the signals ask:
// a stop gives the terminal back until the program is continued, and a
// continue or a new window size has the whole screen drawn again.
//
// Kestrin draws on the terminal's normal screen, not the alternate one,
// so that its last screen (the farewell) stays in view when it ends, as
// a DOS program's would.  restore() gives the terminal back: modes as
// found, plain attributes, the cursor visible in its usual shape at the
// place where the program left it.
#pragma once

#include <termios.h>

#include <cstdio>
#include <optional>

#include "console/devices.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_keyboard.h"
#include "terminal/terminal_wait.h"

struct screen;  // ncurses' SCREEN

namespace kestrin {

class SignalWatch;

class Terminal final : private TerminalEvents {
 public:
  // Whether ncurses can drive the terminal on `fd` (of type `termName`,
  // nullptr: the TERM variable), checked without printing anything.
  // Throws std::system_error when no descriptor or memory is left to
  // find out.
  static bool canDrive(int fd, const char* termName = nullptr);

  // Takes over the terminal on `in` and `out` (one terminal).  The
  // SignalWatch must exist first, so that ncurses leaves the signals to
  // it.  `noColor`: draw without colours even when the terminal has them.
  // Throws std::runtime_error when ncurses cannot start (a
  // std::system_error naming the cause when it ran out of descriptors
  // or memory).
  Terminal(Clock& clock, SignalWatch& signals, bool noColor, std::FILE* in = stdin,
           std::FILE* out = stdout, const char* termName = nullptr);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  TerminalDisplay& display() { return *display_; }
  TerminalKeyboard& keyboard() { return *keyboard_; }

  // True when drawing goes without colours: the terminal has none, or
  // they were not wanted.
  bool monochrome() const { return display_->monochrome(); }
  // The number of PC colours drawn as real colours (16, 8 or 0).
  int colorsShown() const { return display_->colorsShown(); }

  // Leaves the last drawn screen on the terminal and gives the terminal
  // back.  Later calls do nothing; the destructor calls it.
  void restore();

 private:
  // What the signals ask (TerminalEvents).
  void stopProgram() override;
  void showAgain(bool resized) override;
  // Tells ncurses the window's size as the terminal has it now.
  void applySize();

  SignalWatch& signals_;
  int outFd_;
  ::screen* screen_ = nullptr;
  termios saved_ = {};
  TerminalWait wait_;
  // Made once ncurses has started.
  std::optional<TerminalDisplay> display_;
  std::optional<TerminalKeyboard> keyboard_;
};

}  // namespace kestrin
