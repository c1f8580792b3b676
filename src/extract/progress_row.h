// Row 18 while a source file is read: "Processing " and the file's name,
// then a row of dots that grows by one for each routine found, with a
// click for each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace kestrin {

struct Program;

inline constexpr int kProgressRow = 18;
inline constexpr std::string_view kProcessing = "Processing ";
// The longest name the progress row shows whole: it keeps 20 columns for
// the dots.
inline constexpr std::size_t kLongestShownName = Screen::kCols - kProcessing.size() - 20;

// The source's name as the progress row shows it: whole, or, for a path
// too long to leave the row room for its dots (`room` columns for the
// name), "..." and its end.  The summaries pass the room their row leaves.
std::string shownSourceName(std::string_view name, std::size_t room = kLongestShownName);

// What follows "Processing " on the progress row: the shown name, and in a
// run of several sources on one screen the count before it ("3 of 50:
// GORILLA.BAS").
std::string progressLabel(const Program& program, const std::string& name);

// Clears row 18 and shows "Processing " + the progress label there
// (colour 10 on a colour display).
void showProcessing(Program& program, const std::string& name);

// Row 19 while another run holds the output directory: "Waiting for
// another run to finish writing into DIR" (this directory for the current
// one), shown at once; on the screen only, for the batch form waits
// quietly as flock(1) does.  The clearing leaves the cursor and colour as
// showProcessing left them.
void showWaitingForDirectory(Program& program);
void clearWaitingForDirectory(Program& program);

// The dot in `colour` at `column` of the progress row, drawn in full.
void drawProgressDotAnew(Console& console, int colour, int column);

// A dot in colour (count mod 7) + 8, on either kind of display, at the
// place of the dot for `place` routines: column L + 12 + place right of a
// name of L characters, so the dot for 0 stands right after the name.
// The dots stop at column 80: a dot further right is drawn there.
inline void drawProgressDot(Console& console, std::int16_t count, std::int16_t place,
                            std::size_t nameLength) {
  const std::size_t wanted = kProcessing.size() + 1 + nameLength +
                             static_cast<std::size_t>(std::max<int>(place, 0));
  const int column = static_cast<int>(std::min<std::size_t>(wanted, Screen::kCols));
  const int colour = count % 7 + 8;
  // On most lines the dot is already there, in its colour, and the cursor
  // stands where drawing it leaves the cursor: then drawing it again would
  // change nothing, and only the console's own watch (a pending end
  // signal, a held-back frame) is kept up.
  const CursorState& cursor = console.cursor();
  if (cursor.row == kProgressRow + 1 && cursor.col == 1 && console.foreground() == colour &&
      console.showsGlyph(kProgressRow, column, '.', colour)) [[likely]] {
    console.keepUp();
    return;
  }
  drawProgressDotAnew(console, colour, column);
}

// The progress dots of one extraction: each line draws its dot, but a
// line that leaves the count and the place as the line before it left
// them would draw the same dot again, so only the console's own watch (a
// pending end signal, a held-back frame) is kept up for it, once in 16
// such lines: a signal or a frame waits a microsecond at most (the source
// is read a block at a time, and the reading looks at the signals once a
// block too), and the usual line saves the call to the devices.
class ProgressDots {
 public:
  static constexpr unsigned kKeepUpStride = 16;

  explicit ProgressDots(std::size_t nameLength) : nameLength_(nameLength) {}
  void draw(Console& console, std::int16_t count, std::int16_t place) {
    if (count == count_ && place == place_) [[likely]] {
      if (++repeats_ % kKeepUpStride == 0) console.keepUp();
      return;
    }
    count_ = count;
    place_ = place;
    repeats_ = 0;
    drawProgressDot(console, count, place, nameLength_);
  }

 private:
  std::size_t nameLength_;
  int count_ = -1;  // no dot drawn yet
  int place_ = -1;
  unsigned repeats_ = 0;  // lines since the dot was last drawn
};

// The click for a routine found: 5000 Hz, then 7000 Hz.
void clickForRoutine(Console& console);

}  // namespace kestrin
