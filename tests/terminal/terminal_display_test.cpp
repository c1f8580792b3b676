// The terminal's display, through a pseudo-terminal: what ends up in
// ncurses' window for every cell, how changes are held back and drawn,
// the window's size, and the cursor.
#include "terminal/terminal_display.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fake_devices.h"
#include "support/pty_terminal.h"
#include "support/test_name.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::blueScreen;
using testing::byte;
using testing::PtyTerminal;
using testing::ShownCell;
using testing::shownAt;
using testing::shownCursorAt;
using testing::shownText;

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
  EXPECT_EQ(shownAt(18, 12).glyph, L' ') << "still within 1/60 s of the change";
  clock.advance(2ms);
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now()), std::nullopt);
  EXPECT_EQ(shownAt(18, 12).glyph, L' ') << "reading a key draws nothing";
  terminal.display().changed(screen, CursorState{});
  EXPECT_EQ(shownAt(18, 12).glyph, L'.');

  // A change after a quiet time waits for its frame too, so that what
  // follows it within the frame goes out with it; flush always draws.
  clock.advance(20ms);
  screen.at(18, 13) = Cell{'.', 0x1B};
  terminal.display().changed(screen, CursorState{});
  EXPECT_EQ(shownAt(18, 13).glyph, L' ') << "held after a quiet time";
  clock.advance(17ms);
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

// A screen cleared and drawn again within a frame (the title shown over
// itself) sends nothing, even after a quiet time; blanks that differ only
// in a foreground nobody sees send nothing either; a box's lines go out
// in the terminal's own line drawing, a byte a cell.
TEST(TerminalDrawing, OnlyWhatLooksDifferentIsSent) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  Screen screen = blueScreen();
  for (int col = 5; col <= 70; ++col) screen.at(13, col) = Cell{0xC4, 0x1B};  // ─
  for (int col = 10; col <= 20; ++col) screen.at(3, col) = Cell{'A', 0x1A};
  pty.terminal().display().flush(screen, CursorState{});
  const std::string first = pty.output();
  EXPECT_EQ(first.find("\xe2\x94\x80"), std::string::npos) << "─ as line drawing, not UTF-8";
  EXPECT_NE(first.find(std::string(66, 'q')), std::string::npos);

  clock.advance(1s);
  const std::size_t before = pty.outputSize();
  Screen cleared = blueScreen();
  pty.terminal().display().changed(cleared, CursorState{});
  Screen again = screen;
  for (int col = 30; col <= 60; ++col) again.at(20, col) = Cell{' ', 0x1E};  // a blank of another foreground
  clock.advance(1ms);
  pty.terminal().display().changed(again, CursorState{});
  clock.advance(20ms);
  pty.terminal().display().changed(again, CursorState{});
  pty.terminal().display().flush(again, CursorState{});
  EXPECT_EQ(pty.output(before), "") << "the screen looks as it did";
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
    const CursorState cursor = shownCursorAt(1, 2);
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
  const CursorState cursor = shownCursorAt(21, 61);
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
  CursorState cursor = shownCursorAt(1, 5);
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

}  // namespace
}  // namespace kestrin
