// The terminal's display: the Display that shows the 80 x 25 PC screen on
// ncurses' screen, which Terminal has started.
//
// Every cell shows its code page 437 byte as the Unicode glyph and its PC
// attribute as colours: the 16 PC colours where the terminal has 16 or
// more, else the 8 dark ones with bright foregrounds in bold; the blink
// bit as blinking.  Without colours (a terminal that has none, or
// NO_COLOR) a light grey background shows as reverse video and a bright
// foreground as bold.  Only the top-left 80 x 25 cells are used.  A window
// of 24 rows, the size most terminals open with, shows rows 2 to 25 of
// the screen: row 1 holds only the title's upper bar and, in a long
// listing, rows scrolled away.  A window smaller than 80 x 24 shows,
// instead of the screen, the size it needs and the size it has; the whole
// screen is drawn again as soon as the window is large enough.  Only the
// showing waits: the program goes on meanwhile.
//
// Drawing happens only when the console asks (changed, flush) and when
// the terminal asks for the whole screen again (repaint: continued after
// a stop, or a new window size); reading keys draws nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/devices.h"
#include "console/screen.h"

namespace kestrin {

class TerminalDisplay final : public Display {
 public:
  // On ncurses' current screen; Kestrin's own control bytes (the cursor's
  // shape) go to `outFd`, after what ncurses holds.  `noColor`: draw
  // without colours even when the terminal has them.
  TerminalDisplay(Clock& clock, int outFd, bool noColor);
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // True when drawing goes without colours: the terminal has none, or
  // they were not wanted.
  bool monochrome() const { return colorMode_ == ColorMode::kNone; }
  // The number of PC colours drawn as real colours (16, 8 or 0).
  int colorsShown() const;

  // changed() holds a change back for a frame (1/60 s) from the first
  // change not yet drawn, also after a quiet time, so that the changes
  // of a frame go out together (the screen it was given must stay alive
  // until the next call: it is drawn from when a later call finds the
  // frame over);
  // flush() always draws.  Only the cells that differ from the last drawn
  // screen are written.
  void changed(const Screen& screen, const CursorState& cursor) override;
  void flush(const Screen& screen, const CursorState& cursor) override;
  void beep() override;

  // Draws the whole screen again on a cleared terminal, a change held
  // back included: after the program was continued, or when the window
  // has changed its size (ncurses knows the new size already).
  void repaint();
  // Before the program stops: draws a change held back and puts back the
  // terminal's own cursor shape.
  void prepareForStop();

  // What gives the terminal's display back: plain attributes and colours,
  // the cursor visible in its usual shape, the keypad's normal mode.  From
  // the terminal description alone, so that the crash handler has them
  // before anything is set up.
  static std::string resetBytes();
  // resetBytes() and the cursor put where the program left it (below the
  // size notice while that is shown), as the terminal is given back.
  std::string closingBytes() const;
  // The terminal has been given back: nothing is drawn any more.
  void close() { closed_ = true; }

 private:
  enum class ColorMode { kNone, kEight, kSixteen };
  enum class CursorShape { kUnknown, kHidden, kUnderline, kBlock };
  struct Look {
    unsigned attributes = 0;  // ncurses attr_t
    short pair = 0;
  };

  // The bytes that put back the terminal's own cursor shape, empty when
  // it has no shapes.
  static std::string cursorStyleReset();
  void setUpColors(bool noColor);
  void drawHeldWhenFrameIsOver();
  void draw(const Screen& screen, const CursorState& cursor, bool everything);
  // The attribute each cell of `row` is drawn with (from column 1).
  static std::array<std::uint8_t, Screen::kCols + 1> attributesDrawn(const Screen& screen, int row);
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

  Clock& clock_;
  int outFd_;
  bool closed_ = false;
  ColorMode colorMode_ = ColorMode::kNone;
  Look looks_[256] = {};
  std::string setCursorStyle_;    // terminfo Ss, empty when absent
  std::string resetCursorStyle_;  // the terminal's own shape (Ss 0), empty when Ss is absent
  CursorShape shape_ = CursorShape::kUnknown;

  Screen drawn_;              // what the terminal shows (or would, were it big enough)
  int drawnTop_ = 1;          // the screen row drawn on the window's first row
  CursorState drawnCursor_;
  bool drawnOnce_ = false;
  const Screen* heldScreen_ = nullptr;  // a change held back, not drawn yet
  Nanos heldSince_{0};                  // when the first change held back came
  CursorState heldCursor_;
  Nanos lastLook_{0};  // when the clock was last read for a held change
  int callsSinceLook_ = 0;
  int callsBetweenLooks_ = 1;
  // The window size the size notice was shown for; 0 x 0 while the
  // screen itself is shown.
  int noticeRows_ = 0;
  int noticeCols_ = 0;
  int noticeEndRow_ = 0;  // the row after the notice's text (from 0)
};

}  // namespace kestrin
