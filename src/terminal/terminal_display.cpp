#include "terminal/terminal_display.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <curses.h>

#include "console/cp437.h"
#include "terminal/terminfo_caps.h"

namespace kestrin {

namespace {

static_assert(sizeof(attr_t) <= sizeof(unsigned), "attr_t fits the look table");

constexpr Nanos kFrame{16'666'667};  // 1/60 s
constexpr Nanos kLookInterval{1'000'000};  // see drawHeldWhenFrameIsOver
constexpr int kMaxCallsBetweenLooks = 64;

// The PC colour numbers in the terminal's (ANSI) order: the PC has blue
// where ANSI has red, cyan where ANSI has yellow.
constexpr short kAnsiOf[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The line-drawing glyphs of code page 437 that the terminal's own line
// drawing (the VT100's, through ncurses) shows alike, as ncurses sends
// them: in the terminal's line-drawing set where it has one that works,
// else as the Unicode glyph.  nullptr for any other glyph.
wchar_t lineDrawing(wchar_t glyph) {
  switch (glyph) {
    case L'\u2500': return L'q';
    case L'\u2502': return L'x';
    case L'\u250C': return L'l';
    case L'\u2510': return L'k';
    case L'\u2514': return L'm';
    case L'\u2518': return L'j';
    case L'\u251C': return L't';
    case L'\u2524': return L'u';
    case L'\u252C': return L'w';
    case L'\u2534': return L'v';
    case L'\u253C': return L'n';
    default: return 0;
  }
}

}  // namespace

TerminalDisplay::TerminalDisplay(Clock& clock, int outFd, bool noColor) : clock_(clock), outFd_(outFd) {
  setCursorStyle_ = terminfo::text("Ss");  // only looked at: sent with its parameter
  resetCursorStyle_ = cursorStyleReset();
  setUpColors(noColor);
  leaveok(stdscr, TRUE);
  curs_set(0);
  shape_ = CursorShape::kHidden;
}

// The shape the user had is given back as the terminal's own default
// (shape 0), not as Se, which names one fixed shape (xterm's is a steady
// block).  A terminal whose description sets no shapes has had none set,
// and is sent nothing.
std::string TerminalDisplay::cursorStyleReset() {
  if (terminfo::text("Ss").empty()) return {};
  return terminfo::withParameters("Ss", 0);
}

std::string TerminalDisplay::resetBytes() {
  return terminfo::output("sgr0") + terminfo::output("op") + terminfo::output("cnorm") + cursorStyleReset() +
         terminfo::output("rmkx");
}

void TerminalDisplay::setUpColors(bool noColor) {
  if (noColor || !has_colors() || start_color() != OK) {
    colorMode_ = ColorMode::kNone;
  } else if (COLORS >= 16 && COLOR_PAIRS > 16 * 8) {
    colorMode_ = ColorMode::kSixteen;
  } else if (COLOR_PAIRS >= 8 * 8) {
    colorMode_ = ColorMode::kEight;
  } else {
    colorMode_ = ColorMode::kNone;
  }
  if (colorMode_ != ColorMode::kNone) {
    // Pair 0 is light grey on black, drawn with explicit colours, so that
    // cells outside the 80 x 25 screen are black whatever the terminal's
    // own colours are.  It serves the attribute 0x07; the pair number
    // 0x07 would have had serves black on black instead.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
  const int foregrounds = colorMode_ == ColorMode::kSixteen ? 16 : 8;
  for (int attribute = 0; attribute < 256; ++attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    Look& look = looks_[attribute];
    look.attributes = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
    if (colorMode_ == ColorMode::kNone) {
      if (background == 7) look.attributes |= A_REVERSE;
      if (foreground >= 8) look.attributes |= A_BOLD;
      continue;
    }
    const int shownForeground = foreground % foregrounds;
    if (foreground >= foregrounds) look.attributes |= A_BOLD;
    int index = background * foregrounds + shownForeground;
    if (index == 7) {
      index = 0;
    } else if (index == 0) {
      index = 7;
    }
    look.pair = static_cast<short>(index);
  }
  if (colorMode_ == ColorMode::kNone) return;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      const int attribute = background * 16 + foreground;
      const short pair = looks_[attribute].pair;
      if (pair == 0) continue;
      const short ansiForeground = static_cast<short>(kAnsiOf[foreground % 8] + (foreground >= 8 ? 8 : 0));
      init_pair(pair, ansiForeground, kAnsiOf[background]);
    }
  }
}

int TerminalDisplay::colorsShown() const {
  switch (colorMode_) {
    case ColorMode::kSixteen: return 16;
    case ColorMode::kEight: return 8;
    case ColorMode::kNone: break;
  }
  return 0;
}

void TerminalDisplay::changed(const Screen& screen, const CursorState& cursor) {
  if (closed_) return;
  const bool firstHeld = heldScreen_ == nullptr;
  heldScreen_ = &screen;
  heldCursor_ = cursor;
  if (!drawnOnce_) {
    draw(screen, cursor, false);
    return;
  }
  if (firstHeld) {
    // Even after a quiet time the first change waits for its frame, so
    // that what follows it within the frame goes out with it: a cleared
    // screen and the same screen drawn again on it send only the cells
    // that differ from what the terminal shows, not the blank screen and
    // then every cell again.
    heldSince_ = clock_.now();
    lastLook_ = heldSince_;
    callsSinceLook_ = 0;
    return;
  }
  drawHeldWhenFrameIsOver();
}

// Whether a frame has passed since the last draw is the clock's to say.
// But reading the clock costs more than the rest of a console operation
// (a progress dot on every source line is three of them), so while calls
// come thick and fast it is read only every few calls: as many as came
// within about a millisecond the last time, and at most 64 (so a change
// is late by at most 64 calls when calls suddenly come slowly).  The first
// call after a draw always looks.
void TerminalDisplay::drawHeldWhenFrameIsOver() {
  if (++callsSinceLook_ < callsBetweenLooks_) return;
  const Nanos now = clock_.now();
  const Nanos elapsed = now - lastLook_;
  callsBetweenLooks_ =
      elapsed <= Nanos(0) ? kMaxCallsBetweenLooks
                          : static_cast<int>(std::clamp<long long>(callsSinceLook_ * kLookInterval.count() / elapsed.count(),
                                                                   1, kMaxCallsBetweenLooks));
  callsSinceLook_ = 0;
  lastLook_ = now;
  if (heldScreen_ != nullptr && now - heldSince_ >= kFrame) draw(*heldScreen_, heldCursor_, false);
}

void TerminalDisplay::flush(const Screen& screen, const CursorState& cursor) {
  if (!closed_) draw(screen, cursor, false);
}

void TerminalDisplay::beep() {
  if (!closed_) ::beep();
}

bool TerminalDisplay::windowTooSmall() { return LINES < kFewestRows || COLS < Screen::kCols; }

int TerminalDisplay::firstShownRow() { return LINES >= Screen::kRows ? 1 : Screen::kRows - kFewestRows + 1; }

void TerminalDisplay::showSizeNotice() {
  if (noticeRows_ == LINES && noticeCols_ == COLS) return;
  noticeRows_ = LINES;
  noticeCols_ = COLS;
  const std::string notice = "Kestrin needs a window of " + std::to_string(Screen::kCols) + " x " +
                             std::to_string(kFewestRows) + "; this one is " + std::to_string(COLS) +
                             " x " + std::to_string(LINES);
  // The text wraps at the window's right edge; on a window too small to
  // hold it, what fits is shown.
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  mvwaddstr(stdscr, 0, 0, notice.c_str());
  const int cols = std::max(1, COLS);
  noticeEndRow_ = std::min(static_cast<int>(notice.size()) / cols + 1, std::max(0, LINES - 1));
  leaveok(stdscr, TRUE);
  wrefresh(stdscr);
  if (shape_ != CursorShape::kHidden) {
    curs_set(0);
    shape_ = CursorShape::kHidden;
  }
}

// A blank shows only its background: it is drawn in the foreground (and
// blink) of the next cell on its row that is no blank, or of the last one
// before it when none follows (light grey on a row of blanks alone), so
// that the colours need not change for it and back (the blanks inside a
// box, before a text, at a row's end) and a blank cleared in another
// colour is no change.
std::array<std::uint8_t, Screen::kCols + 1> TerminalDisplay::attributesDrawn(const Screen& screen, int row) {
  std::array<std::uint8_t, Screen::kCols + 1> shown{};
  auto isBlank = [](const Cell& cell) { return cell.ch == ' ' || cell.ch == '\0'; };
  auto lent = [](std::uint8_t blank, std::uint8_t lender) {
    return static_cast<std::uint8_t>((blank & 0x70) | (lender & 0x8F));
  };
  constexpr int kPlainForeground = 0x07;
  int lender = -1;  // the attribute lent to the blanks, -1: none yet
  for (int col = Screen::kCols; col >= 1; --col) {
    const Cell cell = screen.at(row, col);
    if (!isBlank(cell)) lender = cell.attr;
    shown[col] = !isBlank(cell) ? cell.attr : lent(cell.attr, lender < 0 ? kPlainForeground : lender);
  }
  // The blanks after a row's last text take that text's colours.
  for (int col = Screen::kCols; col >= 1; --col) {
    if (!isBlank(screen.at(row, col))) {
      for (int after = col + 1; after <= Screen::kCols; ++after)
        shown[after] = lent(screen.at(row, after).attr, screen.at(row, col).attr);
      break;
    }
  }
  return shown;
}

void TerminalDisplay::draw(const Screen& screen, const CursorState& cursor, bool everything) {
  heldScreen_ = nullptr;
  if (windowTooSmall()) {
    // The screen is kept to be drawn whole once the window is large enough.
    if (&screen != &drawn_) drawn_ = screen;
    drawnCursor_ = cursor;
    showSizeNotice();
    drawnOnce_ = true;
    lastLook_ = clock_.now();
    callsSinceLook_ = 0;
    callsBetweenLooks_ = 1;
    return;
  }
  if (noticeRows_ != 0) {
    // Back from the size notice: everything again, on a cleared window.
    noticeRows_ = 0;
    noticeCols_ = 0;
    clearok(curscr, TRUE);
    everything = true;
  }
  const int top = firstShownRow();
  if (top != drawnTop_) {
    // The window has changed between 24 rows and 25 or more: every row
    // stands elsewhere now.
    drawnTop_ = top;
    clearok(curscr, TRUE);
    everything = true;
  }
  everything = everything || !drawnOnce_;
  const int rows = Screen::kRows;
  const int cols = Screen::kCols;
  bool touched = false;
  for (int row = top; row <= rows; ++row) {
    int first = 1;
    int last = cols;
    // The row as it looks (glyphs, and the colours they are drawn in)
    // against the row as it was drawn.
    const std::array<std::uint8_t, Screen::kCols + 1> shownAttrs = attributesDrawn(screen, row);
    if (!everything) {
      bool rowChanged = false;
      for (int col = 1; col <= cols && !rowChanged; ++col) rowChanged = !(screen.at(row, col) == drawn_.at(row, col));
      if (!rowChanged) continue;
      const std::array<std::uint8_t, Screen::kCols + 1> drawnAttrs = attributesDrawn(drawn_, row);
      auto same = [&](int col) {
        return screen.at(row, col).ch == drawn_.at(row, col).ch && shownAttrs[col] == drawnAttrs[col];
      };
      while (first <= cols && same(first)) ++first;
      if (first > cols) continue;
      while (same(last)) --last;
    }
    cchar_t cells[Screen::kCols];
    for (int col = first; col <= last; ++col) {
      const Cell cell = screen.at(row, col);
      const Look& look = looks_[shownAttrs[col]];
      const wchar_t glyph = static_cast<wchar_t>(cp437::glyph(cell.ch));
      if (const wchar_t line = lineDrawing(glyph); line != 0) {
        // As the terminal's own line drawing where it has it: one byte a
        // cell instead of three.
        const wchar_t text[2] = {line, L'\0'};
        setcchar(&cells[col - first], text, look.attributes | A_ALTCHARSET, look.pair, nullptr);
        continue;
      }
      const wchar_t text[2] = {glyph, L'\0'};
      setcchar(&cells[col - first], text, look.attributes, look.pair, nullptr);
    }
    mvwadd_wchnstr(stdscr, row - top, first - 1, cells, last - first + 1);
    touched = true;
  }
  if (&screen != &drawn_) drawn_ = screen;
  if (touched || everything || !(cursor == drawnCursor_)) {
    placeCursor(cursor);
    wrefresh(stdscr);
    showCursorShape(cursor);
  }
  drawnCursor_ = cursor;
  drawnOnce_ = true;
  lastLook_ = clock_.now();
  callsSinceLook_ = 0;
  callsBetweenLooks_ = 1;
}

bool TerminalDisplay::cursorShown(const CursorState& cursor) {
  const int top = firstShownRow();
  return cursor.visible && cursor.row >= top && cursor.row - top < LINES &&
         std::min(cursor.col, Screen::kCols) <= COLS;
}

void TerminalDisplay::placeCursor(const CursorState& cursor) {
  const bool shown = cursorShown(cursor);
  leaveok(stdscr, shown ? FALSE : TRUE);
  if (shown) wmove(stdscr, cursor.row - firstShownRow(), std::min(cursor.col, Screen::kCols) - 1);
}

void TerminalDisplay::showCursorShape(const CursorState& cursor) {
  const CursorShape wanted = !cursorShown(cursor) ? CursorShape::kHidden
                             : cursor.insertMode  ? CursorShape::kBlock
                                                  : CursorShape::kUnderline;
  if (wanted == shape_) return;
  shape_ = wanted;
  if (wanted == CursorShape::kHidden) {
    curs_set(0);
  } else if (!setCursorStyle_.empty()) {
    // The terminal sets cursor shapes: a blinking underline, as on the
    // PC, or a blinking block for insert mode.
    curs_set(1);
    terminfo::send(outFd_, terminfo::withParameters("Ss", wanted == CursorShape::kBlock ? 1 : 3));
  } else {
    // Else the terminal's normal and very visible cursors stand in.
    curs_set(wanted == CursorShape::kBlock ? 2 : 1);
  }
}

void TerminalDisplay::repaint() {
  if (closed_) return;
  clearok(curscr, TRUE);
  shape_ = CursorShape::kUnknown;
  if (heldScreen_ != nullptr) {
    draw(*heldScreen_, heldCursor_, true);
  } else {
    draw(drawn_, drawnCursor_, true);
  }
}

void TerminalDisplay::prepareForStop() {
  if (closed_) return;
  if (heldScreen_ != nullptr) draw(*heldScreen_, heldCursor_, false);
  terminfo::send(outFd_, resetCursorStyle_);
}

std::string TerminalDisplay::closingBytes() const {
  // The last screen stays as drawn; only the cursor and the modes change.
  std::string tail = resetBytes();
  if (noticeRows_ != 0) {
    // The size notice stands: the shell starts below it.
    tail += terminfo::withParameters("cup", noticeEndRow_, 0);
  } else {
    const int row = std::clamp(drawnCursor_.row - firstShownRow() + 1, 1, std::max(1, LINES));
    const int col = std::clamp(drawnCursor_.col, 1, std::max(1, std::min(COLS, Screen::kCols)));
    tail += terminfo::withParameters("cup", row - 1, col - 1);
    // A cursor left behind a text (the break's "Hit any key to return to
    // system") would put the shell's prompt on the same row: start the
    // shell on a fresh line then.  The farewell leaves column 1 and stays.
    if (drawnCursor_.col > 1) tail += "\r\n";
  }
  return tail;
}

}  // namespace kestrin
