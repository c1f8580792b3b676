// The real terminal, driven with ncursesw: the Display that shows the
// 80 x 25 PC screen and the Keyboard that turns what is typed into PC keys.
//
// Drawing: every cell shows its code page 437 byte as the Unicode glyph
// and its PC attribute as colours: the 16 PC colours where the terminal
// has 16 or more, else the 8 dark ones with bright foregrounds in bold;
// the blink bit as blinking.  Without colours (a terminal that has none,
// or NO_COLOR) a light grey background shows as reverse video and a
// bright foreground as bold.  Only the top-left 80 x 25 cells are used.
// A window of 24 rows, the size most terminals open with, shows rows 2 to
// 25 of the screen: row 1 holds only the title's upper bar and, in a
// long listing, rows scrolled away.  A window smaller than 80 x 24 shows,
// instead of the screen, the size it needs and the size it has; the whole
// screen is drawn again as soon as the window is large enough.  Only the
// showing waits: the program goes on meanwhile, and keys typed are kept
// as ever.
//
// Kestrin draws on the terminal's normal screen, not the alternate one,
// so that its last screen (the farewell) stays in view when it ends, as
// a DOS program's would.  restore() gives the terminal back: modes as
// found, plain attributes, the cursor visible in its usual shape at the
// place where the program left it.
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "console/devices.h"
#include "terminal/key_decoder.h"
#include "console/screen.h"

struct screen;  // ncurses' SCREEN

namespace kestrin {

class SignalWatch;

class Terminal : public Display, public Keyboard {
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
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // True when drawing goes without colours: the terminal has none, or
  // they were not wanted.
  bool monochrome() const { return colorMode_ == ColorMode::kNone; }
  // The number of PC colours drawn as real colours (16, 8 or 0).
  int colorsShown() const;

  // Display.  changed() draws at most once a frame (1/60 s) and holds a
  // change back otherwise (the screen it was given must stay alive until
  // the next call: it is drawn from when the frame is over); flush()
  // always draws.  Only the cells that differ from the last drawn screen
  // are written.
  void changed(const Screen& screen, const CursorState& cursor) override;
  void flush(const Screen& screen, const CursorState& cursor) override;
  void beep() override;

  // Keyboard.  Waits for a key until the deadline, or until a signal
  // arrives; acts on suspend, resume and resize on the way.
  std::optional<Key> readKey(std::optional<Nanos> deadline) override;
  // A terminating signal, or SIGHUP when the terminal has gone away.
  int pendingEndSignal() override;

  // Leaves the last drawn screen on the terminal and gives the terminal
  // back.  Later calls do nothing; the destructor calls it.
  void restore();

 private:
  enum class ColorMode { kNone, kEight, kSixteen };
  enum class CursorShape { kUnknown, kHidden, kUnderline, kBlock };
  struct Look {
    unsigned attributes = 0;  // ncurses attr_t
    short pair = 0;
  };

  void setUpColors(bool noColor);
  void learnKeys();
  std::string resetBytes() const;

  void serviceSignals();
  void suspend();
  void applySize();
  void repaint();
  void drawHeldWhenFrameIsOver();
  void draw(const Screen& screen, const CursorState& cursor, bool everything);
  // The fewest rows that show the screen: all but its first row.
  static constexpr int kFewestRows = Screen::kRows - 1;
  static bool windowTooSmall();
  // The screen row shown on the window's first row: 1, or 2 in a window
  // of 24 rows.
  static int firstShownRow();
  void showSizeNotice();
  static bool cursorShown(const CursorState& cursor);
  void placeCursor(const CursorState& cursor);
  void showCursorShape(const CursorState& cursor);
  // Terminal control bytes of Kestrin's own, after what ncurses holds.
  void sendNow(const std::string& bytes);
  std::optional<Key> takeTypedKey();

  Clock& clock_;
  SignalWatch& signals_;
  int inFd_;
  int outFd_;
  ::screen* screen_ = nullptr;
  termios saved_ = {};
  ColorMode colorMode_ = ColorMode::kNone;
  Look looks_[256] = {};
  KeyDecoder decoder_;
  std::string setCursorStyle_;    // terminfo Ss, empty when absent
  std::string resetCursorStyle_;  // terminfo Se
  CursorShape shape_ = CursorShape::kUnknown;

  Screen drawn_;              // what the terminal shows (or would, were it big enough)
  int drawnTop_ = 1;          // the screen row drawn on the window's first row
  CursorState drawnCursor_;
  Nanos lastDraw_{0};
  bool drawnOnce_ = false;
  const Screen* heldScreen_ = nullptr;  // a change held back, not drawn yet
  CursorState heldCursor_;
  Nanos lastLook_{0};  // when the clock was last read for a held change
  int callsSinceLook_ = 0;
  int callsBetweenLooks_ = 1;
  bool hungUp_ = false;
  // The window size the size notice was shown for; 0 x 0 while the
  // screen itself is shown.
  int noticeRows_ = 0;
  int noticeCols_ = 0;
  int noticeEndRow_ = 0;  // the row after the notice's text (from 0)
};

}  // namespace kestrin
