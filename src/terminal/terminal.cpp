#include "terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <curses.h>

#include "console/cp437.h"
#include "terminal/crash_restore.h"
#include "console/pc_keys.h"
#include "terminal/signal_watch.h"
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

// The cursor and editing keys with Shift, Ctrl or Alt, which ncurses
// knows only by their terminfo names (kUP5 is Ctrl+Up): the PC gives the
// Ctrl and the Alt form scan codes of their own and the Shift form the
// plain key's.  xterm sends them as CSI 1;m X or CSI n;m ~, m telling the
// modifiers (2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Shift+Ctrl, 7
// Ctrl+Alt, 8 all three); rxvt sends the Ctrl forms in a form of its own.
// They are taught to ncurses where the terminal description lacks them,
// so that none of them arrives as Esc and a row of characters.
struct ModifiedKey {
  const char* capability;  // without the modifier digit
  char final;              // the last byte of xterm's form
  int number;              // the number before ";m" in xterm's form
  int otherNumber;         // a second form some terminals send; 0: none
  std::uint8_t plain;
  std::uint8_t ctrl;
  std::uint8_t alt;
  const char* rxvtCtrl;
};
constexpr ModifiedKey kModifiedKeys[] = {
    {"kUP", 'A', 1, 0, pc_keys::scan::kUp, 141, 152, "\x1bOa"},
    {"kDN", 'B', 1, 0, pc_keys::scan::kDown, 145, 160, "\x1bOb"},
    {"kRIT", 'C', 1, 0, pc_keys::scan::kRight, pc_keys::scan::kCtrlRight, 157, "\x1bOc"},
    {"kLFT", 'D', 1, 0, pc_keys::scan::kLeft, pc_keys::scan::kCtrlLeft, 155, "\x1bOd"},
    {"kHOM", 'H', 1, 1, pc_keys::scan::kHome, 119, 151, "\x1b[7^"},
    {"kEND", 'F', 1, 4, pc_keys::scan::kEnd, pc_keys::scan::kCtrlEnd, 159, "\x1b[8^"},
    {"kIC", '~', 2, 0, pc_keys::scan::kInsert, 146, 162, "\x1b[2^"},
    {"kDC", '~', 3, 0, pc_keys::scan::kDelete, 147, 163, "\x1b[3^"},
    {"kPRV", '~', 5, 0, pc_keys::scan::kPageUp, 132, 153, "\x1b[5^"},
    {"kNXT", '~', 6, 0, pc_keys::scan::kPageDown, 118, 161, "\x1b[6^"},
};
constexpr int kCtrlModifier = 5;

// The PC key of a modified key: Alt wins over Ctrl, Shift adds nothing.
std::uint8_t scanCodeWith(const ModifiedKey& key, int modifier) {
  const int bits = modifier - 1;  // 1 Shift, 2 Alt, 4 Ctrl
  if ((bits & 2) != 0) return key.alt;
  if ((bits & 4) != 0) return key.ctrl;
  return key.plain;
}

// The sequences a terminal may send for `key` with `modifier`.
std::vector<std::string> sequencesOf(const ModifiedKey& key, int modifier) {
  const std::string m = std::to_string(modifier);
  std::vector<std::string> forms;
  if (key.final == '~') {
    forms.push_back("\x1b[" + std::to_string(key.number) + ";" + m + "~");
  } else {
    forms.push_back("\x1b[1;" + m + key.final);
    if (key.otherNumber != 0) forms.push_back("\x1b[" + std::to_string(key.otherNumber) + ";" + m + "~");
    if (modifier == kCtrlModifier) forms.push_back("\x1b[" + m + key.final);  // older xterm
  }
  if (modifier == kCtrlModifier) forms.push_back(key.rxvtCtrl);
  return forms;
}

// The other forms in which terminals send the cursor and editing keys
// (with and without the keypad's application mode), taught to ncurses
// where the terminal description has another form: a terminal that
// ignores the switch to application mode still works.
struct KeyForm {
  const char* sequence;
  int code;
};
constexpr KeyForm kKeyForms[] = {
    {"\x1b[A", KEY_UP},    {"\x1b[B", KEY_DOWN},  {"\x1b[C", KEY_RIGHT}, {"\x1b[D", KEY_LEFT},
    {"\x1bOA", KEY_UP},    {"\x1bOB", KEY_DOWN},  {"\x1bOC", KEY_RIGHT}, {"\x1bOD", KEY_LEFT},
    {"\x1b[H", KEY_HOME},  {"\x1b[F", KEY_END},   {"\x1bOH", KEY_HOME},  {"\x1bOF", KEY_END},
    {"\x1b[1~", KEY_HOME}, {"\x1b[4~", KEY_END},  {"\x1b[7~", KEY_HOME}, {"\x1b[8~", KEY_END},
    {"\x1b[2~", KEY_IC},   {"\x1b[3~", KEY_DC},   {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
};

// Codes for the sequences taught here, well above those ncurses hands out.
constexpr int kTaughtKeyBase = 0x2000;

// ncursesw shows wide characters only in a locale that has them.  Take
// the user's character set; when it is not UTF-8 (no locale set at all,
// as under many service managers), use C.UTF-8 so the glyphs can show.
void useUtf8Characters() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Writes all of `bytes` to `fd`, as far as the terminal takes them.
void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

int millisecondsUntil(Nanos from, Nanos to) {
  if (to <= from) return 0;
  const auto ms = (to - from + Nanos(999'999)) / Nanos(1'000'000);
  return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

}  // namespace

bool Terminal::canDrive(int fd, const char* termName) { return terminfo::canDrive(fd, termName); }

Terminal::Terminal(Clock& clock, SignalWatch& signals, bool noColor, std::FILE* in, std::FILE* out,
                   const char* termName)
    : clock_(clock), signals_(signals), inFd_(fileno(in)), outFd_(fileno(out)) {
  // ncurses sets the terminal's modes through its output side; so do we.
  if (tcgetattr(outFd_, &saved_) != 0) throw std::runtime_error("not a terminal");
  useUtf8Characters();
  screen_ = newterm(termName, out, in);
  if (screen_ == nullptr) {
    // ncurses does not keep the reason; the one it would have met first,
    // a descriptor for the terminal description, is looked for here.
    const int probe = fcntl(outFd_, F_DUPFD_CLOEXEC, 0);
    if (probe < 0) throw std::system_error(errno, std::generic_category(), "the terminal");
    close(probe);
    throw std::runtime_error("ncurses cannot drive this terminal");
  }
  set_term(screen_);

  // Draw on the normal screen (see the header).  newterm has entered the
  // alternate screen already; leave it, and clear the normal screen so
  // that it is as ncurses believes the screen to be: blank, the cursor
  // at the top left.
  const std::string leave = terminfo::dropAlternateScreen();
  if (!leave.empty()) sendNow(leave + terminfo::output("clear"));
  clearok(curscr, TRUE);

  // What a crash restores, ready before the modes change.
  setCursorStyle_ = terminfo::text("Ss");  // only looked at: sent with its parameter
  resetCursorStyle_ = terminfo::output("Se");
  if (resetCursorStyle_.empty() && !setCursorStyle_.empty())
    resetCursorStyle_ = terminfo::withParameters("Ss", 0);
  crash_restore::prepare(outFd_, saved_, resetBytes());

  // Raw keys: Ctrl+C and Ctrl+\ arrive as the bytes 3 and 28, Enter as 13.
  // Ctrl+Z still suspends through the terminal's own SIGTSTP.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  termios modes;
  if (tcgetattr(outFd_, &modes) == 0) {
    modes.c_lflag |= ISIG;
    modes.c_cc[VINTR] = _POSIX_VDISABLE;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(outFd_, TCSADRAIN, &modes);
  }
  def_prog_mode();
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);

  setUpColors(noColor);
  learnKeys();
  leaveok(stdscr, TRUE);
  curs_set(0);
  shape_ = CursorShape::kHidden;
}

Terminal::~Terminal() { restore(); }

void Terminal::setUpColors(bool noColor) {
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

int Terminal::colorsShown() const {
  switch (colorMode_) {
    case ColorMode::kSixteen: return 16;
    case ColorMode::kEight: return 8;
    case ColorMode::kNone: break;
  }
  return 0;
}

void Terminal::learnKeys() {
  for (const KeyForm& form : kKeyForms) {
    if (key_defined(form.sequence) == 0) define_key(form.sequence, form.code);
  }
  for (const ModifiedKey& key : kModifiedKeys) {
    for (int modifier = 2; modifier <= 8; ++modifier) {
      const std::uint8_t scanCode = scanCodeWith(key, modifier);
      const std::string capability = key.capability + std::to_string(modifier);
      const std::string own = terminfo::text(capability.c_str());
      if (!own.empty()) {
        if (const int code = key_defined(own.c_str()); code > KEY_MAX) decoder_.learnKeyCode(code, scanCode);
      }
      for (const std::string& sequence : sequencesOf(key, modifier)) {
        const int code = key_defined(sequence.c_str());
        if (code > KEY_MAX) {
          decoder_.learnKeyCode(code, scanCode);
        } else if (code == 0) {
          // Unknown to ncurses, and no prefix of a known key: teach it.
          const int taught = kTaughtKeyBase + scanCode;
          if (define_key(sequence.c_str(), taught) == OK) decoder_.learnKeyCode(taught, scanCode);
        }
        // A sequence that already means a standard key (Shift+Left as
        // KEY_SLEFT) keeps its meaning.
      }
    }
  }
}

std::string Terminal::resetBytes() const {
  return terminfo::output("sgr0") + terminfo::output("op") + terminfo::output("cnorm") + resetCursorStyle_ +
         terminfo::output("rmkx");
}

// Drawing ------------------------------------------------------------------

void Terminal::changed(const Screen& screen, const CursorState& cursor) {
  heldScreen_ = &screen;
  heldCursor_ = cursor;
  if (!drawnOnce_) {
    draw(screen, cursor, false);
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
void Terminal::drawHeldWhenFrameIsOver() {
  if (++callsSinceLook_ < callsBetweenLooks_) return;
  const Nanos now = clock_.now();
  const Nanos elapsed = now - lastLook_;
  callsBetweenLooks_ =
      elapsed <= Nanos(0) ? kMaxCallsBetweenLooks
                          : static_cast<int>(std::clamp<long long>(callsSinceLook_ * kLookInterval.count() / elapsed.count(),
                                                                   1, kMaxCallsBetweenLooks));
  callsSinceLook_ = 0;
  lastLook_ = now;
  if (heldScreen_ != nullptr && now - lastDraw_ >= kFrame) draw(*heldScreen_, heldCursor_, false);
}

void Terminal::flush(const Screen& screen, const CursorState& cursor) { draw(screen, cursor, false); }

void Terminal::beep() {
  if (screen_ != nullptr) ::beep();
}

bool Terminal::windowTooSmall() { return LINES < kFewestRows || COLS < Screen::kCols; }

int Terminal::firstShownRow() { return LINES >= Screen::kRows ? 1 : Screen::kRows - kFewestRows + 1; }

void Terminal::showSizeNotice() {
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

void Terminal::draw(const Screen& screen, const CursorState& cursor, bool everything) {
  heldScreen_ = nullptr;
  if (screen_ == nullptr) return;
  if (windowTooSmall()) {
    // The screen is kept to be drawn whole once the window is large enough.
    if (&screen != &drawn_) drawn_ = screen;
    drawnCursor_ = cursor;
    showSizeNotice();
    drawnOnce_ = true;
    lastDraw_ = clock_.now();
    lastLook_ = lastDraw_;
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
    if (!everything) {
      while (first <= cols && screen.at(row, first) == drawn_.at(row, first)) ++first;
      if (first > cols) continue;
      while (screen.at(row, last) == drawn_.at(row, last)) --last;
    }
    cchar_t cells[Screen::kCols];
    for (int col = first; col <= last; ++col) {
      const Cell cell = screen.at(row, col);
      const Look& look = looks_[cell.attr];
      const wchar_t text[2] = {static_cast<wchar_t>(cp437::glyph(cell.ch)), L'\0'};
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
  lastDraw_ = clock_.now();
  lastLook_ = lastDraw_;
  callsSinceLook_ = 0;
  callsBetweenLooks_ = 1;
}

bool Terminal::cursorShown(const CursorState& cursor) {
  const int top = firstShownRow();
  return cursor.visible && cursor.row >= top && cursor.row - top < LINES &&
         std::min(cursor.col, Screen::kCols) <= COLS;
}

void Terminal::placeCursor(const CursorState& cursor) {
  const bool shown = cursorShown(cursor);
  leaveok(stdscr, shown ? FALSE : TRUE);
  if (shown) wmove(stdscr, cursor.row - firstShownRow(), std::min(cursor.col, Screen::kCols) - 1);
}

void Terminal::showCursorShape(const CursorState& cursor) {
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
    sendNow(terminfo::withParameters("Ss", wanted == CursorShape::kBlock ? 1 : 3));
  } else {
    // Else the terminal's normal and very visible cursors stand in.
    curs_set(wanted == CursorShape::kBlock ? 2 : 1);
  }
}

void Terminal::sendNow(const std::string& bytes) {
  if (bytes.empty()) return;
  doupdate();  // what ncurses holds goes first
  writeAll(outFd_, bytes);
}

void Terminal::repaint() {
  if (screen_ == nullptr) return;
  clearok(curscr, TRUE);
  shape_ = CursorShape::kUnknown;
  draw(drawn_, drawnCursor_, true);
}

// Signals --------------------------------------------------------------------

void Terminal::serviceSignals() {
  if (screen_ == nullptr) return;
  if (signals_.takeSuspend()) suspend();
  bool redraw = signals_.takeResume();
  if (signals_.takeResize()) {
    applySize();
    redraw = true;
  }
  if (redraw) repaint();
  if (heldScreen_ != nullptr) drawHeldWhenFrameIsOver();
}

void Terminal::suspend() {
  if (heldScreen_ != nullptr) draw(*heldScreen_, heldCursor_, false);
  sendNow(resetCursorStyle_);
  endwin();
  signals_.stopProcess();
  // Continued: take the terminal back (the first refresh after endwin
  // puts the program's modes back) and draw everything again.
  signals_.takeResume();
  sendNow(terminfo::output("smkx"));
  applySize();
  repaint();
}

void Terminal::applySize() {
  winsize size = {};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
}

int Terminal::pendingEndSignal() {
  if (signals_.quiet() && !hungUp_) {
    if (heldScreen_ != nullptr) drawHeldWhenFrameIsOver();
    return 0;
  }
  serviceSignals();
  if (const int signal = signals_.pendingEndSignal(); signal != 0) return signal;
  return hungUp_ ? SIGHUP : 0;
}

// Keys -----------------------------------------------------------------------

std::optional<Key> Terminal::takeTypedKey() {
  wint_t ch = 0;
  for (;;) {
    const int got = wget_wch(stdscr, &ch);
    if (got == ERR) return std::nullopt;
    if (got == KEY_CODE_YES) {
      // KEY_RESIZE is ncurses' echo of applySize(): nothing to do.
      if (auto key = decoder_.fromKeyCode(static_cast<int>(ch))) return key;
      continue;
    }
    if (ch == static_cast<wint_t>(pc_keys::kEsc)) {
      // Esc with a key right behind it, in the same burst: Alt with that key.
      wint_t next = 0;
      const int following = wget_wch(stdscr, &next);
      if (following == OK) {
        if (auto key = KeyDecoder::withAlt(static_cast<char32_t>(next))) return key;
        unget_wch(static_cast<wchar_t>(next));
      } else if (following == KEY_CODE_YES) {
        ungetch(static_cast<int>(next));
      }
      return Key(1, pc_keys::kEsc);
    }
    if (auto key = decoder_.fromCharacter(static_cast<char32_t>(ch))) return key;
  }
}

std::optional<Key> Terminal::readKey(std::optional<Nanos> deadline) {
  if (screen_ == nullptr) return std::nullopt;
  for (;;) {
    if (pendingEndSignal() != 0) return std::nullopt;
    if (auto key = takeTypedKey()) return key;
    const Nanos now = clock_.now();
    int timeout = -1;
    if (deadline) {
      if (now >= *deadline) return std::nullopt;
      timeout = millisecondsUntil(now, *deadline);
    }
    if (heldScreen_ != nullptr) {
      const int untilFrame = millisecondsUntil(now, lastDraw_ + kFrame);
      timeout = timeout < 0 ? untilFrame : std::min(timeout, untilFrame);
    }
    pollfd waits[2] = {{inFd_, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
    const int ready = poll(waits, 2, timeout);
    if (ready <= 0) continue;  // timed out, or a signal: look again
    if (waits[1].revents != 0) signals_.drainWake();
    // The terminal has gone away (what it sent before has been read).
    if ((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUp_ = true;
  }
}

// The end --------------------------------------------------------------------

void Terminal::restore() {
  if (screen_ == nullptr) return;
  // The last screen stays as drawn; only the cursor and the modes change.
  // (endwin would move the cursor to the bottom row and blank that row.)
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
  sendNow(tail);
  tcsetattr(outFd_, TCSADRAIN, &saved_);
  crash_restore::disarm();
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace kestrin
