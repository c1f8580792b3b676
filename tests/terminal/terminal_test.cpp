// The terminal driven through a pseudo-terminal: what ncurses reads from
// the bytes a real terminal would send, what ends up in its window, and
// what the terminal is left with at the end.
#include "terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "terminal/signal_watch.h"
#include "terminal/system_clock.h"
#include "support/fake_devices.h"
#include "support/hang_deadline.h"
#include "support/test_name.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;

Key ext(int scanCode) { return Key{'\0', static_cast<char>(scanCode)}; }
Key byte(int code) { return Key(1, static_cast<char>(code)); }

// A pseudo-terminal whose slave side the Terminal drives.  A reader
// thread keeps the master side drained, as a terminal emulator would, and
// keeps what ncurses wrote.
class PtyTerminal {
 public:
  PtyTerminal(const char* termName, Clock& clock, bool noColor = false, int rows = 25, int cols = 80) {
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave_, &before_);
    if (pipe(stop_) != 0) throw std::runtime_error("pipe");
    reader_ = std::thread([this] { pump(); });
    in_ = fdopen(slave_, "r");
    out_ = fdopen(dup(slave_), "w");
    signals_.emplace(true);
    terminal_.emplace(clock, *signals_, noColor, in_, out_, termName);
  }

  ~PtyTerminal() {
    terminal_.reset();
    signals_.reset();
    [[maybe_unused]] const auto n = write(stop_[1], "x", 1);
    reader_.join();
    std::fclose(in_);
    std::fclose(out_);
    if (master_ >= 0) close(master_);
    close(stop_[0]);
    close(stop_[1]);
  }

  Terminal& terminal() { return *terminal_; }
  void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void resize(int rows, int cols) {
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);
    std::raise(SIGWINCH);  // the pty is not our controlling terminal
  }
  // The terminal emulator goes away.
  void hangUp() {
    [[maybe_unused]] const auto n = write(stop_[1], "x", 1);
    reader_.join();
    close(master_);
    master_ = -1;
    reader_ = std::thread([] {});
  }

  // Everything written to the terminal after `from` bytes.  A marker
  // written behind it shows when all of it has come through the pty.
  std::string output(std::size_t from = 0) {
    const std::string marker = "\x1b_mark" + std::to_string(++marks_) + "\x1b\\";
    if (write(slave_, marker.data(), marker.size()) != ssize_t(marker.size())) return {};
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 5s, [&] { return written_.find(marker, scanned_) != std::string::npos; });
    const std::size_t at = written_.find(marker, scanned_);
    if (at == std::string::npos) return {};
    written_.erase(at, marker.size());
    scanned_ = at;
    return from < written_.size() ? written_.substr(from) : std::string();
  }
  std::size_t outputSize() { return output().size(); }

  termios modesBefore() const { return before_; }
  termios modesNow() const {
    termios now;
    tcgetattr(slave_, &now);
    return now;
  }

 private:
  void pump() {
    char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      std::lock_guard lock(mutex_);
      written_.append(buffer, static_cast<std::size_t>(n));
      arrived_.notify_all();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int stop_[2] = {-1, -1};
  termios before_ = {};
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string written_;
  std::size_t scanned_ = 0;
  int marks_ = 0;
  std::optional<SignalWatch> signals_;
  std::optional<Terminal> terminal_;
};

// What ncurses holds for a cell of its window (rows and columns from 1).
struct ShownCell {
  wchar_t glyph = 0;
  attr_t attributes = 0;
  short foreground = -1;  // terminal colour numbers; -1 without colours
  short background = -1;
};

ShownCell shownAt(int row, int col) {
  cchar_t cell;
  mvwin_wch(stdscr, row - 1, col - 1, &cell);
  wchar_t text[CCHARW_MAX + 1] = {};
  ShownCell shown;
  short pair = 0;
  getcchar(&cell, text, &shown.attributes, &pair, nullptr);
  shown.glyph = text[0];
  if (has_colors()) pair_content(pair, &shown.foreground, &shown.background);
  shown.attributes &= (A_BOLD | A_BLINK | A_REVERSE);
  return shown;
}

Screen blueScreen() {
  Screen screen;
  screen.fill(Cell{' ', 0x17});
  return screen;
}

TEST(TerminalKinds, OnlyTerminalsNcursesCanDriveAreDrivenAtAll) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct Case {
    const char* termName;
    bool drivable;
  };
  for (const Case c : {Case{"xterm-256color", true}, Case{"tmux-256color", true}, Case{"screen", true},
                       Case{"linux", true}, Case{"xterm-mono", true}, Case{"dumb", false},
                       Case{"no-such-terminal", false}}) {
    EXPECT_EQ(Terminal::canDrive(slave, c.termName), c.drivable) << c.termName;
  }
  // TERM unset.
  const char* term = std::getenv("TERM");
  const std::string saved = term != nullptr ? term : "";
  unsetenv("TERM");
  EXPECT_FALSE(Terminal::canDrive(slave));
  if (term != nullptr) setenv("TERM", saved.c_str(), 1);
  close(slave);
  close(master);
}

// Keys --------------------------------------------------------------------

struct KeyCase {
  const char* termName;
  std::string typed;
  Key key;
};

class TypedBytes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TypedBytes, BecomeThePcKey) {
  const KeyCase& c = GetParam();
  SystemClock clock;
  PtyTerminal pty(c.termName, clock);
  // A key the terminal cannot show, then the bytes, then a plain letter:
  // exactly the one key comes between.
  pty.type("\xe2\x82\xac" + c.typed + "z");
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() + testing::kHangDeadline), c.key);
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() + testing::kHangDeadline), byte('z'));
}

const KeyCase kKeyCases[] = {
    {"xterm-256color", "\x1b[1;5D", ext(115)}, {"xterm-256color", "\x1b[1;5C", ext(116)},
    {"xterm-256color", "\x1b[1;5F", ext(117)}, {"xterm-256color", "\x1bOA", ext(72)},
    {"xterm-256color", "\x1b[A", ext(72)},     {"xterm-256color", "\x1bOH", ext(71)},
    {"xterm-256color", "\x1b[F", ext(79)},     {"xterm-256color", "\x1b[3~", ext(83)},
    {"xterm-256color", "\x1b[2~", ext(82)},    {"xterm-256color", "\x1bOP", ext(59)},
    {"xterm-256color", "\x1b[24~", ext(134)},  {"xterm-256color", "\xc3\xa9", byte(0x82)},
    {"xterm-256color", "\x03", byte(3)},       {"xterm-256color", "\x7f", byte(8)},
    {"xterm-256color", "\r", byte(13)},        {"xterm-256color", "\x1c", byte(28)},
    {"xterm-256color", "\x1bx", ext(45)},      {"xterm-256color", "\x1b" "5", ext(124)},
    {"tmux-256color", "\x1b[1;5D", ext(115)},  {"tmux-256color", "\x1b[1;5C", ext(116)},
    {"tmux-256color", "\x1b[1;5F", ext(117)},  {"tmux-256color", "\x1b[1~", ext(71)},
    {"tmux-256color", "\x1b[4~", ext(79)},     {"tmux-256color", "\x1bOB", ext(80)},
    {"screen", "\x1b[1;5D", ext(115)},         {"screen", "\x1b[1;5C", ext(116)},
    {"screen", "\x1b[1;5F", ext(117)},         {"screen", "\x1bOd", ext(115)},
    {"screen", "\x1bOc", ext(116)},            {"screen", "\x1b[1~", ext(71)},
    {"screen", "\x1b[D", ext(75)},
    // The cursor and editing keys with Ctrl, Alt or Shift, each its PC key
    // (which the line editor then beeps at), none dropped or cut into
    // Esc and characters.
    {"xterm-256color", "\x1b[1;5A", ext(141)}, {"xterm-256color", "\x1b[1;5B", ext(145)},
    {"xterm-256color", "\x1b[5;5~", ext(132)}, {"xterm-256color", "\x1b[6;5~", ext(118)},
    {"xterm-256color", "\x1b[1;3A", ext(152)}, {"xterm-256color", "\x1b[3;5~", ext(147)},
    {"xterm-256color", "\x1b[2;5~", ext(146)}, {"xterm-256color", "\x1b[1;2A", ext(72)},
    {"xterm-256color", "\x1b[1;6D", ext(115)}, {"xterm-256color", "\x1b[1;7B", ext(160)},
    {"xterm-256color", "\x1b[1;3H", ext(151)}, {"xterm-256color", "\x1b[6;3~", ext(161)},
    {"xterm", "\x1b[1;5A", ext(141)},          {"xterm", "\x1b[3;5~", ext(147)},
    {"tmux-256color", "\x1b[1;5A", ext(141)},  {"tmux-256color", "\x1b[3;5~", ext(147)},
    {"tmux-256color", "\x1b[5;5~", ext(132)},  {"screen", "\x1bOa", ext(141)},
    {"screen", "\x1b[5^", ext(132)},           {"screen", "\x1b[3^", ext(147)},
};
INSTANTIATE_TEST_SUITE_P(Terminals, TypedBytes, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return testing::testName(info.param.termName) + "_" +
                                  testing::bytesName(info.param.typed);
                         });

TEST(TerminalKeys, ALoneEscIsEscAfterAMoment) {
  SystemClock clock;
  PtyTerminal pty("xterm-256color", clock);
  pty.type("\x1b");
  // However slow the machine, the Esc comes before any deadline...
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() + testing::kHangDeadline), byte(27));
  // ...after ncurses has waited only a moment for a key sequence behind
  // it: 25 ms unless ESCDELAY says otherwise (its own default is 1 s).
  if (std::getenv("ESCDELAY") == nullptr) {
    EXPECT_EQ(get_escdelay(), 25);
  }
}

TEST(TerminalKeys, ABurstOfKeysComesOutInOrder) {
  SystemClock clock;
  PtyTerminal pty("xterm-256color", clock);
  pty.type("ab\x1b[1;5D\xc3\xa9\x1bOA\r");
  for (const Key& expected : {byte('a'), byte('b'), ext(115), byte(0x82), ext(72), byte(13)}) {
    EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() + testing::kHangDeadline), expected);
  }
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now()), std::nullopt);  // nothing more: no wait
}

TEST(TerminalKeys, NoKeyBeforeTheDeadline) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() - 1ms), std::nullopt);
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now()), std::nullopt);
}

TEST(TerminalKeys, AnEndSignalEndsTheWait) {
  SystemClock clock;
  PtyTerminal pty("xterm-256color", clock);
  // SIGTERM comes 30 ms into a wait without a deadline.
  sigevent event = {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGTERM;
  timer_t timer;
  ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
  itimerspec when = {};
  when.it_value.tv_nsec = 30'000'000;
  timer_settime(timer, 0, &when, nullptr);
  // A wait that the signal did not end would never end: the test run's
  // own time limit tells.
  EXPECT_EQ(pty.terminal().keyboard().readKey(std::nullopt), std::nullopt);
  timer_delete(timer);
  EXPECT_EQ(pty.terminal().keyboard().pendingEndSignal(), SIGTERM);
  // And it stays pending: every later wait returns at once.
  EXPECT_EQ(pty.terminal().keyboard().readKey(std::nullopt), std::nullopt);
}

TEST(TerminalKeys, AVanishedTerminalEndsLikeAHangUp) {
  SystemClock clock;
  PtyTerminal pty("xterm-256color", clock);
  EXPECT_EQ(pty.terminal().keyboard().pendingEndSignal(), 0);
  pty.hangUp();
  EXPECT_EQ(pty.terminal().keyboard().readKey(std::nullopt), std::nullopt);
  EXPECT_EQ(pty.terminal().keyboard().pendingEndSignal(), SIGHUP);
}

// Drawing -----------------------------------------------------------------

struct LookCase {
  const char* termName;
  bool noColor;
  std::uint8_t attr;
  ShownCell shown;  // glyph left out: checked separately
};

class CellLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(CellLooks, ShowThePcAttribute) {
  const LookCase& c = GetParam();
  testing::VirtualClock clock;
  PtyTerminal pty(c.termName, clock, c.noColor);
  Screen screen = blueScreen();
  screen.at(3, 7) = Cell{'X', c.attr};
  pty.terminal().display().flush(screen, CursorState{});
  const ShownCell shown = shownAt(3, 7);
  EXPECT_EQ(shown.glyph, L'X');
  EXPECT_EQ(shown.attributes, c.shown.attributes) << "attribute " << int(c.attr);
  EXPECT_EQ(shown.foreground, c.shown.foreground) << "attribute " << int(c.attr);
  EXPECT_EQ(shown.background, c.shown.background) << "attribute " << int(c.attr);
}

const LookCase kLookCases[] = {
    // 16 colours: PC numbers in the terminal's order, bright ones as 8-15.
    {"xterm-256color", false, 0x1E, {0, A_NORMAL, COLOR_YELLOW + 8, COLOR_BLUE}},
    {"xterm-256color", false, 0x17, {0, A_NORMAL, COLOR_WHITE, COLOR_BLUE}},
    {"xterm-256color", false, 0x07, {0, A_NORMAL, COLOR_WHITE, COLOR_BLACK}},
    {"xterm-256color", false, 0x00, {0, A_NORMAL, COLOR_BLACK, COLOR_BLACK}},
    {"xterm-256color", false, 0x14, {0, A_NORMAL, COLOR_RED, COLOR_BLUE}},
    {"xterm-256color", false, 0x63, {0, A_NORMAL, COLOR_CYAN, COLOR_YELLOW}},
    {"xterm-256color", false, 0x79, {0, A_NORMAL, COLOR_BLUE + 8, COLOR_WHITE}},
    {"xterm-256color", false, 0x9C, {0, A_BLINK, COLOR_RED + 8, COLOR_BLUE}},
    {"xterm-256color", false, 0x08, {0, A_NORMAL, COLOR_BLACK + 8, COLOR_BLACK}},
    // 8 colours: bright foregrounds in bold.
    {"xterm", false, 0x1E, {0, A_BOLD, COLOR_YELLOW, COLOR_BLUE}},
    {"xterm", false, 0x17, {0, A_NORMAL, COLOR_WHITE, COLOR_BLUE}},
    {"xterm", false, 0x07, {0, A_NORMAL, COLOR_WHITE, COLOR_BLACK}},
    {"xterm", false, 0x00, {0, A_NORMAL, COLOR_BLACK, COLOR_BLACK}},
    {"xterm", false, 0x42, {0, A_NORMAL, COLOR_GREEN, COLOR_RED}},
    // No colours: light grey background reversed, bright foreground bold.
    {"xterm-mono", false, 0x70, {0, A_REVERSE, -1, -1}},
    {"xterm-mono", false, 0x1E, {0, A_BOLD, -1, -1}},
    {"xterm-256color", true, 0x17, {0, A_NORMAL, -1, -1}},
    {"xterm-256color", true, 0x7F, {0, A_REVERSE | A_BOLD, -1, -1}},
};
INSTANTIATE_TEST_SUITE_P(Terminals, CellLooks, ::testing::ValuesIn(kLookCases),
                         [](const ::testing::TestParamInfo<LookCase>& info) {
                           char attr[8];
                           std::snprintf(attr, sizeof attr, "attr%02X", info.param.attr);
                           return testing::testName(info.param.termName) +
                                  (info.param.noColor ? "_NO_COLOR_" : "_") + attr;
                         });

TEST(TerminalDrawing, ColoursShownByKindOfTerminal) {
  struct Case {
    const char* termName;
    bool noColor;
    int colors;
  };
  for (const Case c : {Case{"xterm-256color", false, 16}, Case{"xterm-16color", false, 16}, Case{"xterm", false, 8},
                       Case{"screen", false, 8}, Case{"xterm-mono", false, 0}, Case{"xterm-256color", true, 0}}) {
    testing::VirtualClock clock;
    PtyTerminal pty(c.termName, clock, c.noColor);
    EXPECT_EQ(pty.terminal().colorsShown(), c.colors) << c.termName;
    EXPECT_EQ(pty.terminal().monochrome(), c.colors == 0) << c.termName;
  }
}

TEST(TerminalDrawing, EveryByteShowsItsGlyph) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  Screen screen = blueScreen();
  for (int b = 0; b < 256; ++b) screen.at(1 + b / 80, 1 + b % 80) = Cell{static_cast<std::uint8_t>(b), 0x1F};
  pty.terminal().display().flush(screen, CursorState{});
  EXPECT_EQ(shownAt(1, 1).glyph, L' ');
  EXPECT_EQ(shownAt(1, 2).glyph, L'☺');
  EXPECT_EQ(shownAt(1, 14).glyph, L'♪');
  EXPECT_EQ(shownAt(2, 48).glyph, L'⌂');       // byte 127
  EXPECT_EQ(shownAt(2, 65).glyph, L'É');       // byte 144
  EXPECT_EQ(shownAt(4, 16).glyph, L'\u00A0');  // byte 255
  // And they reach the terminal as UTF-8.
  const std::string written = pty.output();
  EXPECT_NE(written.find("\xe2\x98\xba"), std::string::npos);  // ☺
  EXPECT_NE(written.find("\xe2\x8c\x82"), std::string::npos);  // ⌂
}

TEST(TerminalDrawing, ChangesWithinAFrameAreHeldBackThenDrawn) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  Terminal& terminal = pty.terminal();
  Screen screen = blueScreen();
  terminal.display().flush(screen, CursorState{});

  clock.advance(1ms);
  screen.at(18, 12) = Cell{'.', 0x1B};
  terminal.display().changed(screen, CursorState{});
  EXPECT_EQ(shownAt(18, 12).glyph, L' ') << "a change right after a draw waits for the frame";

  // The next console operation that draws (or the console keeping up
  // between blocks of a long reading) hands the screen on again; a key
  // read draws nothing.
  clock.advance(15ms);
  terminal.display().changed(screen, CursorState{});
  EXPECT_EQ(shownAt(18, 12).glyph, L' ') << "still within 1/60 s";
  clock.advance(1ms);
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now()), std::nullopt);
  EXPECT_EQ(shownAt(18, 12).glyph, L' ') << "reading a key draws nothing";
  terminal.display().changed(screen, CursorState{});
  EXPECT_EQ(shownAt(18, 12).glyph, L'.');

  // A change after a quiet frame shows at once, and flush always draws.
  clock.advance(20ms);
  screen.at(18, 13) = Cell{'.', 0x1B};
  terminal.display().changed(screen, CursorState{});
  EXPECT_EQ(shownAt(18, 13).glyph, L'.');
  screen.at(18, 14) = Cell{'.', 0x1B};
  terminal.display().flush(screen, CursorState{});
  EXPECT_EQ(shownAt(18, 14).glyph, L'.');
}

// A clock that counts how often it is read.
class CountingClock : public testing::VirtualClock {
 public:
  Nanos now() override {
    ++reads;
    return VirtualClock::now();
  }
  int reads = 0;
};

TEST(TerminalDrawing, ChangesThickAndFastReadTheClockSeldom) {
  CountingClock clock;
  PtyTerminal pty("xterm-256color", clock);
  Terminal& terminal = pty.terminal();
  Screen screen = blueScreen();
  terminal.display().flush(screen, CursorState{});
  clock.reads = 0;
  // A progress dot on every line: the two changes of each (the place
  // and the dot), with hardly any time between them.
  for (int line = 0; line < 6400; ++line) {
    terminal.display().changed(screen, CursorState{});
    screen.at(18, 10) = Cell{'.', static_cast<std::uint8_t>(0x18 + line % 7)};
    terminal.display().changed(screen, CursorState{});
    clock.advance(100ns);
  }
  EXPECT_LT(clock.reads, 12800 / 32) << "clock reads for 12800 calls";
  // Time enough has passed: the next calls draw the latest screen.
  clock.advance(20ms);
  for (int call = 0; call < 64; ++call) terminal.display().changed(screen, CursorState{});
  // The last dot (line 6399) has the attribute 0x19: light blue.
  EXPECT_EQ(shownAt(18, 10).foreground, COLOR_BLUE + 8);
}

TEST(TerminalDrawing, OneChangedCellCostsAFewBytes) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  Screen screen = blueScreen();
  pty.terminal().display().flush(screen, CursorState{});
  const std::size_t before = pty.outputSize();
  screen.at(18, 40) = Cell{'.', 0x1E};
  pty.terminal().display().flush(screen, CursorState{});
  const std::string dot = pty.output(before);
  EXPECT_NE(dot.find('.'), std::string::npos);
  EXPECT_LT(dot.size(), 64u) << "drawing one dot wrote " << ::testing::PrintToString(dot);
  const std::size_t after = pty.outputSize();
  pty.terminal().display().flush(screen, CursorState{});
  EXPECT_EQ(pty.outputSize(), after) << "nothing changed, nothing written";
}

// The text ncurses holds from (row, col) on, `length` cells.
std::string shownText(int row, int col, int length) {
  std::string text;
  for (int c = col; c < col + length; ++c) text += static_cast<char>(shownAt(row, c).glyph);
  return text;
}

// A window smaller than 80 x 25 shows the size it needs and the size it
// has instead of a part of the screen; keys still come.
TEST(TerminalDrawing, ASmallerWindowShowsTheSizeItNeeds) {
  struct Case {
    int rows;
    int cols;
    const char* firstRow;  // what the notice's first row shows
  };
  for (const Case c : {Case{23, 80, "Kestrin needs a window of 80 x 24; this one is 80 x 23"},
                       Case{25, 79, "Kestrin needs a window of 80 x 24; this one is 79 x 25"},
                       Case{20, 60, "Kestrin needs a window of 80 x 24; this one is 60 x 20"},
                       Case{10, 40, "Kestrin needs a window of 80 x 24; this"}, Case{1, 1, "K"}}) {
    testing::VirtualClock clock;
    PtyTerminal pty("xterm-256color", clock, false, c.rows, c.cols);
    Screen screen = blueScreen();
    screen.at(1, 1) = Cell{'A', 0x1F};
    CursorState cursor;
    cursor.row = 1;
    cursor.col = 2;
    cursor.visible = true;
    pty.terminal().display().flush(screen, cursor);
    EXPECT_EQ(LINES, c.rows);
    const int length = static_cast<int>(std::strlen(c.firstRow));
    EXPECT_EQ(shownText(1, 1, length), c.firstRow) << c.rows << "x" << c.cols;
    if (c.cols == 40) {
      EXPECT_EQ(shownText(2, 1, 14), "one is 40 x 10");
    }
    pty.type("k");
    EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now()), byte('k'));
  }
}

TEST(TerminalDrawing, AResizeRedrawsTheWholeScreen) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  Screen screen = blueScreen();
  screen.at(25, 80) = Cell{'Z', 0x1F};
  screen.at(20, 60) = Cell{'Y', 0x1F};
  pty.terminal().display().flush(screen, CursorState{});

  pty.resize(20, 60);
  pty.terminal().keyboard().pendingEndSignal();
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now()), std::nullopt) << "no key comes of a resize";
  EXPECT_EQ(LINES, 20);
  EXPECT_EQ(COLS, 60);
  EXPECT_EQ(shownText(1, 1, 54), "Kestrin needs a window of 80 x 24; this one is 60 x 20");
  EXPECT_EQ(shownAt(20, 60).glyph, L' ');

  // The screen changes while the window is too small: the change waits.
  screen.at(1, 1) = Cell{'X', 0x1F};
  pty.terminal().display().flush(screen, CursorState{});
  EXPECT_EQ(shownAt(1, 1).glyph, L'K');

  const std::size_t before = pty.outputSize();
  pty.resize(25, 80);
  pty.terminal().keyboard().pendingEndSignal();
  EXPECT_EQ(LINES, 25);
  EXPECT_EQ(shownAt(25, 80).glyph, L'Z');
  EXPECT_EQ(shownAt(20, 60).glyph, L'Y');
  EXPECT_EQ(shownAt(1, 1).glyph, L'X');
  const std::string redraw = pty.output(before);
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos) << "the terminal's screen is cleared and drawn anew";
  EXPECT_NE(redraw.find('Z'), std::string::npos);
}

// A change held back when the window changes size is in the screen drawn
// anew: the whole screen shows as the program left it, not as it was
// drawn last.
TEST(TerminalDrawing, AResizeShowsAChangeHeldBack) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  TerminalDisplay& display = pty.terminal().display();
  Screen screen = blueScreen();
  display.flush(screen, CursorState{});
  clock.advance(1ms);
  screen.at(10, 10) = Cell{'H', 0x1F};
  display.changed(screen, CursorState{});
  ASSERT_EQ(shownAt(10, 10).glyph, L' ') << "held back within the frame";

  pty.resize(30, 80);
  pty.terminal().keyboard().pendingEndSignal();
  EXPECT_EQ(LINES, 30);
  EXPECT_EQ(shownAt(10, 10).glyph, L'H');
}

// A window of 24 rows shows rows 2 to 25 of the screen, the cursor
// included; a resize to 25 rows and back moves every row at once.
TEST(TerminalDrawing, AWindowOf24RowsShowsRows2To25) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock, false, 24, 80);
  Screen screen = blueScreen();
  screen.at(1, 1) = Cell{'A', 0x1F};
  screen.at(2, 1) = Cell{'B', 0x1F};
  screen.at(25, 80) = Cell{'Z', 0x1E};
  CursorState cursor;
  cursor.row = 21;
  cursor.col = 61;
  cursor.visible = true;
  pty.terminal().display().flush(screen, cursor);

  struct Size {
    int rows;
    int firstShown;  // the screen row on the window's first row
  };
  for (const Size size : {Size{24, 2}, Size{25, 1}, Size{24, 2}, Size{30, 1}}) {
    SCOPED_TRACE(std::to_string(size.rows) + " rows");
    if (size.rows != LINES) {
      pty.resize(size.rows, 80);
      pty.terminal().keyboard().pendingEndSignal();
    }
    ASSERT_EQ(LINES, size.rows);
    // Where the cursor was put (before reading cells moves it).
    EXPECT_EQ(getcury(stdscr), 21 - size.firstShown);
    EXPECT_EQ(getcurx(stdscr), 60);
    EXPECT_EQ(shownAt(1, 1).glyph, size.firstShown == 1 ? L'A' : L'B');
    EXPECT_EQ(shownAt(26 - size.firstShown, 80).glyph, L'Z');
    EXPECT_EQ(shownAt(26 - size.firstShown, 80).foreground, COLOR_YELLOW + 8);
    if (size.rows > 25) {
      EXPECT_EQ(shownAt(26, 1).glyph, L' ');
    }
  }
}

// On the screen row that a window of 24 rows leaves out, the cursor is
// not shown; the terminal is given back with the cursor where it stood.
TEST(TerminalDrawing, ACursorOnTheRowLeftOutIsNotShown) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock, false, 24, 80);
  CursorState cursor;
  cursor.row = 1;
  cursor.col = 5;
  cursor.visible = true;
  const std::size_t before = pty.outputSize();
  pty.terminal().display().flush(blueScreen(), cursor);
  EXPECT_EQ(pty.output(before).find("\x1b[?25h"), std::string::npos) << "the cursor stays hidden";
  cursor.row = 23;
  cursor.col = 1;
  pty.terminal().display().flush(blueScreen(), cursor);
  const std::size_t drawn = pty.outputSize();
  pty.terminal().restore();
  const std::string tail = pty.output(drawn);
  EXPECT_EQ(tail.substr(tail.size() - 7), "\x1b[22;1H") << "screen row 23 is window row 22";
}

TEST(TerminalDrawing, CursorShapesFollowTheTypingMode) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  Screen screen = blueScreen();
  CursorState cursor;
  cursor.row = 5;
  cursor.col = 10;
  pty.terminal().display().flush(screen, cursor);
  EXPECT_EQ(pty.output().find("\x1b[?25h"), std::string::npos) << "hidden at first";

  struct Step {
    bool visible;
    bool insert;
    const char* expected;
  };
  for (const Step step : {Step{true, false, "\x1b[3 q"}, Step{true, true, "\x1b[1 q"}, Step{false, false, "\x1b[?25l"}}) {
    const std::size_t before = pty.outputSize();
    cursor.visible = step.visible;
    cursor.insertMode = step.insert;
    pty.terminal().display().flush(screen, cursor);
    EXPECT_NE(pty.output(before).find(step.expected), std::string::npos)
        << "visible " << step.visible << " insert " << step.insert;
  }
}

// The end -----------------------------------------------------------------

TEST(TerminalEnd, NcursesNoLongerSwitchesScreens) {
  // Suspending goes through endwin, resuming through a refresh: neither
  // may take the user to the alternate screen and away from Kestrin's.
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  pty.terminal().display().flush(blueScreen(), CursorState{});
  const std::size_t before = pty.outputSize();
  endwin();
  wrefresh(stdscr);
  EXPECT_EQ(pty.output(before).find("\x1b[?1049"), std::string::npos);
}

TEST(TerminalEnd, RestoreLeavesTheScreenAndGivesTheTerminalBack) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  Screen screen = blueScreen();
  screen.at(21, 30) = Cell{'F', 0x1E};
  CursorState cursor;
  cursor.row = 23;
  cursor.col = 1;
  cursor.visible = true;
  pty.terminal().display().flush(screen, cursor);
  const std::string drawn = pty.output();
  // Drawn on the normal screen: the alternate one ncurses entered is left.
  ASSERT_NE(drawn.rfind("\x1b[?1049l"), std::string::npos);
  EXPECT_GT(drawn.rfind("\x1b[?1049l"), drawn.rfind("\x1b[?1049h"));

  const termios during = pty.modesNow();
  EXPECT_EQ(during.c_lflag & ICANON, 0u);
  EXPECT_EQ(during.c_cc[VINTR], _POSIX_VDISABLE) << "Ctrl+C is a key, not SIGINT";

  const std::size_t before = pty.outputSize();
  pty.terminal().restore();
  const std::string tail = pty.output(before);
  EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos) << "cursor shown";
  EXPECT_NE(tail.find("\x1b[2 q"), std::string::npos) << "cursor in its usual shape";
  EXPECT_NE(tail.find("\x1b[?1l"), std::string::npos) << "keypad mode left";
  EXPECT_EQ(tail.substr(tail.size() - 7), "\x1b[23;1H") << "cursor at row 23, column 1";
  EXPECT_EQ(tail.find("\x1b[2J"), std::string::npos) << "the screen stays";
  EXPECT_EQ(tail.find("\x1b[J"), std::string::npos) << "the screen stays";

  const termios after = pty.modesNow();
  const termios found = pty.modesBefore();
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(after.c_cc[VINTR], found.c_cc[VINTR]);

  const std::size_t restored = pty.outputSize();
  pty.terminal().restore();  // a second time does nothing
  EXPECT_EQ(pty.outputSize(), restored);
}

}  // namespace
}  // namespace kestrin
