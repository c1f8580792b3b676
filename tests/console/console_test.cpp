#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "console/pc_keys.h"
#include "console/tone_timing.h"
#include "support/fake_devices.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::FakeConsole;
using testing::rowText;
using testing::trimmedRow;

namespace key = pc_keys::key;

// Fills rows 1 to 25 with a letter each ('a' for row 1 ...), so that
// scrolling and untouched rows show.
void fillRows(Console& console) {
  for (int row = 1; row <= 25; ++row) {
    console.locate(row, 1);
    console.print(std::string(80, static_cast<char>('a' + row - 1)));
  }
}

int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const BasicError& e) {
    return e.errorNumber();
  }
  return 0;
}

ProgramEnd endOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProgramEnd& end) {
    return end;
  }
  ADD_FAILURE() << "the program did not end";
  return {-1, -1};
}

// ------------------------------------------------------------- writing

TEST(ConsoleWritingTest, ClearScreenUsesTheCurrentColours) {
  FakeConsole f;
  f.console.locate(7, 7);
  f.console.setColor(14, 1);
  f.console.clearScreen();
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(f.console.screen().at(row, col), (Cell{' ', 0x1E}));
  EXPECT_EQ(f.console.cursor().row, 1);
  EXPECT_EQ(f.console.cursor().col, 1);
}

TEST(ConsoleWritingTest, FullRowThenLineEndAdvancesOneRow) {
  FakeConsole f;
  fillRows(f.console);
  f.console.locate(10, 1);
  f.console.printLine(std::string(80, '*'));
  EXPECT_EQ(f.console.cursor().row, 11);
  EXPECT_EQ(f.console.cursor().col, 1);
  EXPECT_EQ(rowText(f.console.screen(), 11), std::string(80, 'k'));
}

TEST(ConsoleWritingTest, LineEndOnRow24ScrollsRows1To24Only) {
  FakeConsole f;
  fillRows(f.console);
  f.console.setColor(7, 1);
  f.console.locate(24, 1);
  f.console.printLine(std::string(80, ' '));
  EXPECT_EQ(rowText(f.console.screen(), 1), std::string(80, 'b'));
  EXPECT_EQ(rowText(f.console.screen(), 22), std::string(80, 'w'));
  EXPECT_EQ(rowText(f.console.screen(), 23), std::string(80, ' '));  // the blanks
  EXPECT_EQ(f.console.screen().at(24, 1), (Cell{' ', 0x17}));  // blank in current colours
  EXPECT_EQ(rowText(f.console.screen(), 25), std::string(80, 'y'));
  EXPECT_EQ(f.console.cursor().row, 24);
  EXPECT_EQ(f.console.cursor().col, 1);
}

TEST(ConsoleWritingTest, LineEndOnRow25ScrollsTheWindowAndLeavesRow25) {
  FakeConsole f;
  fillRows(f.console);
  f.console.locate(25, 1);
  f.console.print("Z");
  f.console.newLine();
  EXPECT_EQ(trimmedRow(f.console.screen(), 24), "");
  EXPECT_EQ(rowText(f.console.screen(), 23), std::string(80, 'x'));
  EXPECT_EQ(rowText(f.console.screen(), 25), "Z" + std::string(79, 'y'));
  EXPECT_EQ(f.console.cursor().row, 24);
  EXPECT_EQ(f.console.cursor().col, 1);
}

TEST(ConsoleWritingTest, WhereTextsLand) {
  struct Case {
    const char* what;
    int row, col;               // cursor before
    std::vector<std::string> prints;
    int textRow, textCol;       // where the last text begins
    int endRow, endCol;         // cursor after
  };
  const Case cases[] = {
      {"fits the row", 5, 71, {"0123456789"}, 5, 71, 5, 81},
      {"does not fit: next row", 5, 75, {"0123456789"}, 6, 1, 6, 11},
      {"after a full row", 3, 1, {std::string(80, '-'), "X"}, 4, 1, 4, 2},
      {"longer than a row starts at column 1", 3, 5, {std::string(100, 'L')}, 4, 1, 5, 21},
      {"longer than a row from column 1 stays", 3, 1, {std::string(100, 'L')}, 3, 1, 4, 21},
      {"empty text at column 81", 3, 1, {std::string(80, '-'), ""}, 3, 81, 3, 81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeConsole f;
    f.console.locate(c.row, c.col);
    for (const std::string& text : c.prints) f.console.print(text);
    const std::string& last = c.prints.back();
    if (!last.empty()) {
      const int onRow = std::min<int>(static_cast<int>(last.size()), 81 - c.textCol);
      EXPECT_EQ(rowText(f.console.screen(), c.textRow, c.textCol, onRow), last.substr(0, onRow));
      if (c.textCol > 1) {
        EXPECT_EQ(f.console.screen().at(c.textRow, c.textCol - 1).ch, ' ');
      }
    }
    EXPECT_EQ(f.console.cursor().row, c.endRow);
    EXPECT_EQ(f.console.cursor().col, c.endCol);
  }
}

TEST(ConsoleWritingTest, ControlBytes) {
  struct Case {
    const char* what;
    int row, col;
    std::string text;
    int endRow, endCol;
    std::string row1;  // row 1 afterwards, trailing blanks removed
  };
  const Case cases[] = {
      {"tab to column 9", 1, 1, "\tX", 1, 10, "        X"},
      {"tab from column 8 is one blank", 1, 8, "\tX", 1, 10, "        X"},
      {"tab from column 9", 1, 9, "\t", 1, 17, ""},
      {"tab at column 81 goes on the next row", 1, 1, std::string(80, '=') + "\t", 2, 9,
       std::string(80, '=')},
      {"line feed", 1, 3, "a\nb", 2, 2, "  a"},
      {"carriage return", 1, 3, "a\rb", 2, 2, "  a"},
      {"home", 5, 9, "\x0B" "X", 1, 2, "X"},
      {"clear screen", 5, 9, "\x0C" "X", 1, 2, "X"},
      {"right", 1, 1, "\x1C" "X", 1, 3, " X"},
      {"right from column 80", 1, 80, "\x1C", 2, 1, ""},
      {"right not beyond row 24", 24, 80, "\x1C", 24, 80, ""},
      {"left", 1, 5, "\x1D" "X", 1, 5, "   X"},
      {"left from column 1", 2, 1, "\x1D" "X", 1, 81, std::string(79, ' ') + "X"},
      {"left not above row 1", 1, 1, "\x1D", 1, 1, ""},
      {"up", 2, 4, "\x1E" "X", 1, 5, "   X"},
      {"up not above row 1", 1, 4, "\x1E", 1, 4, ""},
      {"down", 1, 4, "\x1F" "X", 2, 5, ""},
      {"down not below row 24", 24, 4, "\x1F", 24, 4, ""},
      {"beep does not move", 1, 4, "\x07", 1, 4, ""},
      {"other bytes are glyphs", 1, 1, std::string("\x00\x01\x08\x1B\x7F\xFF", 6), 1, 7,
       std::string("\x00\x01\x08\x1B\x7F\xFF", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeConsole f;
    f.console.clearScreen();
    f.console.locate(c.row, c.col);
    f.console.print(c.text);
    EXPECT_EQ(f.console.cursor().row, c.endRow);
    EXPECT_EQ(f.console.cursor().col, c.endCol);
    EXPECT_EQ(trimmedRow(f.console.screen(), 1), c.row1);
  }
}

TEST(ConsoleWritingTest, BeepByteBeeps) {
  FakeConsole f;
  f.console.print("a\ab");
  EXPECT_EQ(f.display.beeps, 1);
  EXPECT_EQ(trimmedRow(f.console.screen(), 1), "ab");
}

TEST(ConsoleWritingTest, NumberForm) {
  struct Case {
    std::int32_t value;
    std::string form;
  };
  const Case cases[] = {
      {53, " 53 "},       {-7, "-7 "},
      {0, " 0 "},         {-32768, "-32768 "},
      {1300, " 1300 "},   {std::numeric_limits<std::int32_t>::min(), "-2147483648 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    FakeConsole f;
    f.console.printNumber(c.value);
    EXPECT_EQ(rowText(f.console.screen(), 1, 1, static_cast<int>(c.form.size()) + 1), c.form + " ");
    EXPECT_EQ(f.console.cursor().col, static_cast<int>(c.form.size()) + 1);
  }
}

TEST(ConsoleWritingTest, NumberThatDoesNotFitStartsOnTheNextRow) {
  FakeConsole f;
  f.console.locate(20, 76);
  f.console.printNumber(1300);  // " 1300 " needs six columns
  EXPECT_EQ(rowText(f.console.screen(), 21, 1, 6), " 1300 ");
}

TEST(ConsoleWritingTest, ErrorTrapLine) {
  FakeConsole f;
  f.console.print("An error has occurred: #");
  f.console.printNumber(53);
  f.console.print(" at line ");
  f.console.printNumber(1300);
  EXPECT_EQ(trimmedRow(f.console.screen(), 1), "An error has occurred: # 53  at line  1300");
}

TEST(ConsoleWritingTest, AttributeOfTheCurrentColours) {
  struct Case {
    int fg, bg;
    std::uint8_t attr;
  };
  const Case cases[] = {{7, 0, 0x07}, {14, 1, 0x1E}, {15, 9, 0x1F}, {17, 7, 0xF1}, {31, 15, 0xFF}};
  for (const Case& c : cases) {
    FakeConsole f;
    f.console.setColor(c.fg, c.bg);
    f.console.print("x");
    EXPECT_EQ(f.console.screen().at(1, 1).attr, c.attr) << c.fg << " on " << c.bg;
  }
}

TEST(ConsoleWritingTest, OneArgumentColourKeepsTheBackground) {
  FakeConsole f;
  f.console.setColor(14, 1);
  f.console.setColor(10);
  EXPECT_EQ(f.console.foreground(), 10);
  EXPECT_EQ(f.console.background(), 1);
  f.console.print("x");
  EXPECT_EQ(f.console.screen().at(1, 1).attr, 0x1A);
}

TEST(ConsoleWritingTest, RefusedArgumentsRaiseError5AndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(Console&)> call;
    bool accepted;
  };
  const Case cases[] = {
      {"locate 25,1", [](Console& c) { c.locate(25, 1); }, true},
      {"locate 1,80", [](Console& c) { c.locate(1, 80); }, true},
      {"locate 0,1", [](Console& c) { c.locate(0, 1); }, false},
      {"locate 26,1", [](Console& c) { c.locate(26, 1); }, false},
      {"locate 1,0", [](Console& c) { c.locate(1, 0); }, false},
      {"locate 1,81", [](Console& c) { c.locate(1, 81); }, false},
      {"color 31,15", [](Console& c) { c.setColor(31, 15); }, true},
      {"color 0", [](Console& c) { c.setColor(0); }, true},
      {"color 32", [](Console& c) { c.setColor(32); }, false},
      {"color -1", [](Console& c) { c.setColor(-1); }, false},
      {"color 7,16", [](Console& c) { c.setColor(7, 16); }, false},
      {"color 7,-1", [](Console& c) { c.setColor(7, -1); }, false},
      {"color 32,1", [](Console& c) { c.setColor(32, 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeConsole f;
    f.console.setColor(14, 1);
    f.console.locate(5, 6);
    const int error = errorOf([&] { c.call(f.console); });
    EXPECT_EQ(error, c.accepted ? 0 : 5);
    if (!c.accepted) {
      EXPECT_EQ(f.console.cursor().row, 5);
      EXPECT_EQ(f.console.cursor().col, 6);
      EXPECT_EQ(f.console.foreground(), 14);
      EXPECT_EQ(f.console.background(), 1);
    }
  }
}

TEST(ConsoleWritingTest, ResetDisplayModeChangesNothing) {
  FakeConsole f;
  f.console.setColor(14, 1);
  f.console.print("abc");
  const Screen before = f.console.screen();
  f.console.resetDisplayMode();
  EXPECT_EQ(f.console.screen(), before);
  EXPECT_EQ(f.console.cursor().col, 4);
  EXPECT_EQ(f.console.foreground(), 14);
}

TEST(ConsoleWritingTest, WritesReachTheDisplay) {
  FakeConsole f;
  f.console.print("a");
  f.console.locate(3, 3);
  f.console.printLine("b");
  EXPECT_EQ(f.display.changes, 3);
  f.console.pause(1);  // a wait: the display is brought up to date first
  EXPECT_EQ(f.display.flushes, 1);
  EXPECT_EQ(trimmedRow(f.display.lastFlushed, 3), "  b");
  EXPECT_EQ(f.display.lastCursor.row, 4);
}

// ---------------------------------------------------------------- keys

TEST(ConsoleKeysTest, PollKeyNeverWaits) {
  FakeConsole f;
  f.keyboard.pressAt("x", 5s);
  EXPECT_EQ(f.console.pollKey(), "");
  EXPECT_EQ(f.clock.now(), 0ns);
  EXPECT_EQ(f.keyboard.starvedWaits(), 0);
}

TEST(ConsoleKeysTest, PollKeyTakesKeysOldestFirst) {
  FakeConsole f;
  f.keyboard.press(Key(key::kUp));
  f.keyboard.type("a\x03");
  f.keyboard.press(Key(pc_keys::kCtrlBreak));  // has no code outside typing
  f.keyboard.type("\r");
  EXPECT_EQ(f.console.pollKey(), Key(key::kUp));
  EXPECT_EQ(f.console.pollKey(), "a");
  EXPECT_EQ(f.console.pollKey(), "\x03");
  EXPECT_EQ(f.console.pollKey(), "\r");
  EXPECT_EQ(f.console.pollKey(), "");
}

TEST(ConsoleKeysTest, KeysBeyondTheBufferAreLost) {
  FakeConsole f;
  f.keyboard.type("abcdefghijklmnopqrst");
  std::string taken;
  for (Key k = f.console.pollKey(); !k.empty(); k = f.console.pollKey()) taken += k;
  EXPECT_EQ(taken, "abcdefghijklmno");
}

// --------------------------------------------------------------- pause

TEST(ConsolePauseTest, RunsItsTimeLimitOnTheClock) {
  for (int seconds : {1, 2, 3}) {
    FakeConsole f;
    f.console.pause(seconds);
    EXPECT_EQ(f.clock.now(), ticksToNanos(*pauseTicks(seconds))) << seconds;
  }
}

TEST(ConsolePauseTest, KeyEndsItAndStaysQueued) {
  FakeConsole f;
  f.keyboard.pressAt("k", 1s);
  f.console.pause(2);
  EXPECT_EQ(f.clock.now(), 1s);
  EXPECT_EQ(f.console.pollKey(), "k");
  EXPECT_EQ(f.console.pollKey(), "");
}

TEST(ConsolePauseTest, QueuedKeysDoNotEndIt) {
  FakeConsole f;
  f.keyboard.type("q");
  f.keyboard.pressAt("n", 7s);
  f.console.pause(0);
  EXPECT_EQ(f.clock.now(), 7s);
  EXPECT_EQ(f.console.pollKey(), "q");
  EXPECT_EQ(f.console.pollKey(), "n");
}

TEST(ConsolePauseTest, KeyAfterTheLimitIsLeftForLater) {
  FakeConsole f;
  f.keyboard.pressAt("late", 10s);
  f.console.pause(1);
  EXPECT_EQ(f.clock.now(), ticksToNanos(18));
  EXPECT_EQ(f.console.pollKey(), "");
}

TEST(ConsolePauseTest, ModifierAloneEndsItAndAddsNothing) {
  FakeConsole f;
  f.keyboard.pressAt("", 1s);
  f.console.pause(3);
  EXPECT_EQ(f.clock.now(), 1s);
  EXPECT_EQ(f.console.pollKey(), "");
}

TEST(ConsolePauseTest, WithoutLimitAndNoKeyEverItReturns) {
  FakeConsole f;
  f.console.pause(0);
  EXPECT_EQ(f.keyboard.starvedWaits(), 1);
}

TEST(ConsolePauseTest, DoesNotWaitWhenNotInteractive) {
  FakeConsole f(false, /*interactive=*/false);
  f.keyboard.pressAt("k", 1s);
  f.console.pause(3);
  f.console.pause(0);
  EXPECT_EQ(f.clock.now(), 0ns);
  EXPECT_EQ(f.keyboard.starvedWaits(), 0);
}

// A wait for a key that no key can slip past: one typed before the wait
// ends it at once, as a later one does; none is taken.
TEST(ConsoleAwaitKeyTest, EndsForAKeyTypedBeforeOrAfter) {
  {
    FakeConsole f;
    f.keyboard.type("q");
    f.console.awaitKey();
    EXPECT_EQ(f.clock.now(), 0ns);
    EXPECT_EQ(f.console.pollKey(), "q");
  }
  {
    FakeConsole f;
    f.keyboard.pressAt("n", 7s);
    f.console.awaitKey();
    EXPECT_EQ(f.clock.now(), 7s);
    EXPECT_EQ(f.console.pollKey(), "n");
  }
  {
    FakeConsole f(false, /*interactive=*/false);
    f.keyboard.pressAt("k", 1s);
    f.console.awaitKey();
    EXPECT_EQ(f.clock.now(), 0ns);
  }
}

// The waiting keys go, and what was drawn stays unshown until the next
// wait: a key typed once the prompt shows comes after the discarding.
TEST(ConsoleDiscardKeysTest, DropsTheWaitingKeysAndShowsNothingYet) {
  FakeConsole f;
  f.keyboard.type("ab");
  f.keyboard.pressAt("c", 5s);
  f.console.print("prompt");
  const int flushesBefore = f.display.flushes;
  f.console.discardKeys();
  EXPECT_EQ(f.display.flushes, flushesBefore);
  EXPECT_EQ(f.console.inputLine(), "c");
}

// ---------------------------------------------------------------- tone

// Eight tones of `ticks` each, one call right after the other, as the
// program's chimes play them: 1000, 750, 1400, 1050, ... 1650 Hz.
void playEightTones(Console& console, float ticks) {
  for (int k = 10; k <= 22; k += 4) {
    console.tone(k * 100, ticks);
    console.tone(k * 75, ticks);
  }
}

const Nanos kStep = stepsToNanos(1);

TEST(ConsoleToneTest, EachToneWaitsOnlyForTheOneBefore) {
  FakeConsole f;
  f.console.tone(1000, 0.1f);
  EXPECT_EQ(f.clock.now(), 0ns);  // returns while its tone sounds
  f.console.tone(750, 0.1f);
  const Nanos first = stepsToNanos(3);
  ASSERT_EQ(f.speaker.tones.size(), 2u);
  EXPECT_EQ(f.speaker.tones[0].hz, 1000);
  EXPECT_EQ(f.speaker.tones[0].start, 0ns);
  EXPECT_EQ(f.speaker.tones[0].length, first);
  EXPECT_EQ(f.speaker.tones[1].hz, 750);
  EXPECT_EQ(f.speaker.tones[1].start, first);  // no gap
  EXPECT_EQ(f.clock.now(), first - kStep);     // one step of the first left
}

TEST(ConsoleToneTest, ToneAfterSilenceStartsAtOnce) {
  FakeConsole f;
  f.console.tone(1000, 10.0f);
  f.clock.advance(1ms);
  f.console.tone(1000, 0.0f);  // drops the rest of the tone
  EXPECT_EQ(f.speaker.silenced, 1);
  f.console.tone(500, 1.0f);
  EXPECT_EQ(f.clock.now(), 1ms);
  ASSERT_EQ(f.speaker.tones.size(), 2u);
  EXPECT_EQ(f.speaker.tones[1].start, 1ms);
}

TEST(ConsoleToneTest, ToneAfterTheLastHasEndedStartsNow) {
  FakeConsole f;
  f.console.tone(1000, 1.0f);
  f.clock.advance(1s);
  f.console.tone(2000, 1.0f);
  ASSERT_EQ(f.speaker.tones.size(), 2u);
  EXPECT_EQ(f.speaker.tones[1].start, 1s);
  EXPECT_EQ(f.clock.now(), 1s);
}

TEST(ConsoleToneTest, ShortAndSilentTones) {
  FakeConsole f;
  f.console.tone(1000, 0.01f);  // n = 0
  EXPECT_TRUE(f.speaker.tones.empty());
  f.console.tone(36, 0.01f);    // returns before the frequency counts
  f.console.tone(0, 1.0f);
  ASSERT_EQ(f.speaker.tones.size(), 1u);
  EXPECT_EQ(f.speaker.tones[0].hz, 0);
  EXPECT_EQ(f.speaker.tones[0].length, stepsToNanos(33));
}

TEST(ConsoleToneTest, RefusedArguments) {
  struct Case {
    int hz;
    float ticks;
  };
  const Case refused[] = {{36, 1.0f}, {32768, 1.0f}, {-1, 1.0f}, {1000, -1.0f}, {1000, 65536.0f}};
  for (bool interactive : {true, false}) {
    for (const Case& c : refused) {
      SCOPED_TRACE(::testing::Message() << c.hz << " Hz " << c.ticks << " interactive " << interactive);
      FakeConsole f(false, interactive);
      EXPECT_EQ(errorOf([&] { f.console.tone(c.hz, c.ticks); }), 5);
      EXPECT_TRUE(f.speaker.tones.empty());
    }
  }
}

TEST(ConsoleToneTest, NoWaitingWithoutSoundOrTerminal) {
  FakeConsole mute(false, true, /*canSound=*/false);
  FakeConsole batch(false, /*interactive=*/false);
  for (FakeConsole* f : {&mute, &batch}) {
    playEightTones(f->console, 0.7f);
    f->console.tone(440, 100.0f);
    EXPECT_EQ(f->clock.now(), 0ns);
    EXPECT_TRUE(f->speaker.tones.empty());
  }
}

TEST(ConsoleToneTest, ShowsTheScreenBeforeWaiting) {
  FakeConsole f;
  f.console.tone(1000, 1.0f);
  f.console.print("x");
  f.console.tone(1000, 1.0f);
  EXPECT_EQ(f.display.flushes, 1);
  EXPECT_EQ(trimmedRow(f.display.lastFlushed, 1), "x");
}

// ----------------------------------------------------------- line input

TEST(ConsoleInputTest, TypedLineIsEchoedAndEndsWithALineEnd) {
  FakeConsole f;
  f.console.setColor(14, 1);
  f.console.locate(5, 10);
  f.keyboard.type("demo\r");
  EXPECT_EQ(f.console.inputLine(), "demo");
  EXPECT_EQ(rowText(f.console.screen(), 5, 10, 4), "demo");
  EXPECT_EQ(f.console.screen().at(5, 10).attr, 0x1E);
  EXPECT_EQ(f.console.cursor(), (CursorState{6, 1, false, false}));
}

TEST(ConsoleInputTest, EmptyLine) {
  FakeConsole f;
  f.console.locate(24, 30);
  f.console.print("x");
  f.keyboard.type("\r");
  EXPECT_EQ(f.console.inputLine(), "");
  EXPECT_EQ(f.console.cursor().row, 24);  // scrolled
  EXPECT_EQ(f.console.cursor().col, 1);
  EXPECT_EQ(rowText(f.console.screen(), 23, 30, 1), "x");
}

TEST(ConsoleInputTest, CursorShowsWhileTyping) {
  FakeConsole f;
  f.console.locate(3, 3);
  f.keyboard.type("ab");
  f.keyboard.press(Key(key::kInsert));
  f.keyboard.type("\r");
  f.console.inputLine();
  // The last wait for a key came before Enter.
  EXPECT_EQ(f.display.lastCursor, (CursorState{3, 5, true, true}));
  EXPECT_FALSE(f.console.cursor().visible);
}

TEST(ConsoleInputTest, DeletedCharactersAreBlankedOnTheScreen) {
  FakeConsole f;
  f.console.print("Name? ..........");
  f.console.locate(1, 7);
  f.keyboard.type("abc");
  f.keyboard.press(Key(key::kHome));
  f.keyboard.press(Key(key::kDelete));
  f.keyboard.type("\r");
  EXPECT_EQ(f.console.inputLine(), "bc");
  EXPECT_EQ(trimmedRow(f.console.screen(), 1), "Name? bc ......."); // untyped cells stay
}

TEST(ConsoleInputTest, StartsOnTheNextRowFromColumn81) {
  FakeConsole f;
  f.console.locate(3, 1);
  f.console.print(std::string(80, '>'));
  f.keyboard.type("x\r");
  EXPECT_EQ(f.console.inputLine(), "x");
  EXPECT_EQ(rowText(f.console.screen(), 4, 1, 1), "x");
}

TEST(ConsoleInputTest, EchoBreaksAtColumn80AndScrollsOnRow24) {
  FakeConsole f;
  fillRows(f.console);
  f.console.locate(24, 75);
  f.keyboard.type("abcdefghij");
  f.keyboard.type("\r");
  EXPECT_EQ(f.console.inputLine(), "abcdefghij");
  // Scrolled once when the echo broke, once more by the final line end.
  EXPECT_EQ(rowText(f.console.screen(), 22, 75), "abcdef");
  EXPECT_EQ(rowText(f.console.screen(), 23, 1, 5), "ghij ");
  EXPECT_EQ(rowText(f.console.screen(), 22, 1, 74), std::string(74, 'x'));
  EXPECT_EQ(rowText(f.console.screen(), 25), std::string(80, 'y'));
  EXPECT_EQ(f.console.cursor().row, 24);
}

TEST(ConsoleInputTest, LineEndGoesFromTheRowOfTheTypingCursor) {
  FakeConsole f;
  f.console.locate(10, 1);
  f.keyboard.type(std::string(85, 'w'));
  f.keyboard.press(Key(key::kHome));
  f.keyboard.type("\r");
  EXPECT_EQ(f.console.inputLine(), std::string(85, 'w'));
  EXPECT_EQ(rowText(f.console.screen(), 11, 1, 5), "wwwww");
  EXPECT_EQ(f.console.cursor().row, 11);
  EXPECT_EQ(f.console.cursor().col, 1);
}

TEST(ConsoleInputTest, At255CharactersFurtherKeysBeep) {
  FakeConsole f;
  f.keyboard.type(std::string(256, 'z') + "\r");
  EXPECT_EQ(f.console.inputLine(), std::string(255, 'z'));
  EXPECT_EQ(f.display.beeps, 1);
  EXPECT_EQ(rowText(f.console.screen(), 4, 1, 16), std::string(15, 'z') + " ");
  EXPECT_EQ(f.console.cursor().row, 5);
  EXPECT_EQ(f.console.cursor().col, 1);
}

TEST(ConsoleInputTest, RefusedKeysBeepAndFunctionKeysDoNot) {
  FakeConsole f;
  f.keyboard.press(Key(key::kUp));
  f.keyboard.press(Key("\0\x3B", 2));  // F1
  f.keyboard.type("\a\f");
  f.keyboard.type("ok\r");
  EXPECT_EQ(f.console.inputLine(), "ok");
  EXPECT_EQ(f.display.beeps, 3);
}

TEST(ConsoleInputTest, TakesKeysQueuedBeforeIt) {
  FakeConsole f;
  f.keyboard.pressAt("d", 1s);
  f.console.pause(5);  // ended by "d", which stays queued
  f.keyboard.type("emo\r");
  EXPECT_EQ(f.console.inputLine(), "demo");
}

TEST(ConsoleInputTest, KeyboardThatCanGiveNoMoreKeysEndsTheLine) {
  FakeConsole f;
  f.keyboard.type("ab");
  EXPECT_EQ(f.console.inputLine(), "ab");
  EXPECT_EQ(f.keyboard.starvedWaits(), 1);
}

TEST(ConsoleInputTest, BreakEndsTheProgramAt130) {
  for (const Key& breakKey : {Key("\x03"), Key(pc_keys::kCtrlBreak)}) {
    SCOPED_TRACE(breakKey.size());
    FakeConsole f;
    std::vector<std::string> ran;
    f.console.registerEndAction([&] { ran.push_back("files"); });
    f.console.registerEndAction([&] { ran.push_back("second"); });
    f.console.locate(12, 5);
    f.console.tone(1000, 5.0f);
    f.keyboard.type("ab");
    f.keyboard.press(breakKey);
    f.keyboard.type("typed ahead");  // thrown away
    f.keyboard.pressAt("k", 30s);   // the key that ends it
    const ProgramEnd end = endOf([&] { f.console.inputLine(); });
    EXPECT_EQ(end.exitStatus, 130);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(trimmedRow(f.console.screen(), 12), "    ab*Break*");
    EXPECT_EQ(trimmedRow(f.console.screen(), 13), "Hit any key to return to system");
    EXPECT_EQ(ran, (std::vector<std::string>{"files", "second"}));
    EXPECT_GE(f.speaker.silenced, 1);
    EXPECT_EQ(f.clock.now(), 30s);
    EXPECT_TRUE(f.keyboard.exhausted());
    EXPECT_TRUE(f.display.lastCursor.visible);
    EXPECT_EQ(f.display.lastCursor.row, 13);
  }
}

// ------------------------------------------------------------- the end

TEST(ConsoleEndTest, EndProgramRunsEndActionsOnce) {
  FakeConsole f;
  std::vector<int> ran;
  f.console.registerEndAction([&] { ran.push_back(1); });
  f.console.registerEndAction([&] { ran.push_back(2); });
  f.console.locate(23, 1);
  EXPECT_EQ(endOf([&] { f.console.endProgram(0); }).exitStatus, 0);
  EXPECT_EQ(endOf([&] { f.console.endProgram(1); }).exitStatus, 1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_GE(f.speaker.silenced, 1);
  EXPECT_EQ(f.display.lastCursor, (CursorState{23, 1, true, false}));
}

// The end lets the tones still queued sound to their end first, as the
// farewell's chime needs (its last tone has only begun when the farewell
// ends the program); without a sound device, or in the batch form, no
// tone was timed and nothing waits.
TEST(ConsoleEndTest, EndProgramLetsTheQueuedTonesSoundOut) {
  struct Case {
    const char* what;
    bool interactive;
    bool canSound;
    bool waits;
  };
  for (const Case c : {Case{"sound", true, true, true}, Case{"no sound device", true, false, false},
                       Case{"batch form", false, true, false}}) {
    SCOPED_TRACE(c.what);
    FakeConsole f(false, c.interactive, c.canSound);
    Nanos storedAt{-1};
    f.console.registerEndAction([&] { storedAt = f.clock.now(); });
    playEightTones(f.console, 0.08f);
    const Nanos afterChime = f.clock.now();
    const Nanos chimeEnd = 8 * stepsToNanos(3);
    EXPECT_EQ(endOf([&] { f.console.endProgram(0); }).exitStatus, 0);
    EXPECT_EQ(storedAt, afterChime) << "the files are stored before the wait";
    if (c.waits) {
      EXPECT_EQ(f.clock.now(), chimeEnd);
      EXPECT_EQ(f.speaker.drained, 1);
      EXPECT_EQ(f.speaker.silencedBeforeDrain, 0) << "silenced only once the device has played it";
      ASSERT_EQ(f.speaker.tones.size(), 8u);
      EXPECT_EQ(f.speaker.tones.back().start + f.speaker.tones.back().length, chimeEnd);
    } else {
      EXPECT_EQ(f.clock.now(), afterChime);
      EXPECT_EQ(f.speaker.drained, 0);
    }
    EXPECT_GE(f.speaker.silenced, 1);
  }
}

// A break ends at once: what sounds is silenced, nothing waits for it.
TEST(ConsoleEndTest, BreakDoesNotWaitForTheTones) {
  FakeConsole f;
  playEightTones(f.console, 0.5f);
  const Nanos before = f.clock.now();
  f.keyboard.type("\x03x");
  EXPECT_EQ(endOf([&] { f.console.inputLine(); }).exitStatus, 130);
  EXPECT_EQ(f.clock.now(), before);
  EXPECT_EQ(f.speaker.drained, 0);
}

TEST(ConsoleEndTest, FailingEndActionLeavesTheOthersForTheNextEnd) {
  FakeConsole f;
  std::vector<int> ran;
  f.console.registerEndAction([&] {
    ran.push_back(1);
    throw BasicError(61);
  });
  f.console.registerEndAction([&] { ran.push_back(2); });
  EXPECT_EQ(errorOf([&] { f.console.endProgram(0); }), 61);
  EXPECT_EQ(endOf([&] { f.console.endProgram(1); }).exitStatus, 1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(ConsoleEndTest, PendingSignalEndsTheProgramAtTheNextOperation) {
  struct Case {
    const char* what;
    std::function<void(Console&)> call;
  };
  const Case cases[] = {
      {"print", [](Console& c) { c.print("x"); }},
      {"printLine", [](Console& c) { c.printLine("x"); }},
      {"locate", [](Console& c) { c.locate(2, 2); }},
      {"setColor", [](Console& c) { c.setColor(2); }},
      {"pollKey", [](Console& c) { c.pollKey(); }},
      {"inputLine", [](Console& c) { c.inputLine(); }},
      {"pause", [](Console& c) { c.pause(0); }},
      {"tone", [](Console& c) { c.tone(440, 1.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeConsole f;
    int closed = 0;
    f.console.registerEndAction([&] { ++closed; });
    f.keyboard.sendEndSignal(15);
    const ProgramEnd end = endOf([&] { c.call(f.console); });
    EXPECT_EQ(end.exitStatus, 128 + 15);
    EXPECT_EQ(end.signal, 15);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(trimmedRow(f.console.screen(), 1), "");
    EXPECT_TRUE(f.display.lastCursor.visible);
  }
}

// What a long reading asks of the console between its blocks (the
// program's hooks): an end signal ends the program, and a display that
// holds a change back is handed the screen again, to draw it once its
// frame is over; after a wait, or in the batch form, nothing is drawn.
TEST(ConsoleEndTest, TheHooksCheckKeepsTheDisplayUp) {
  FakeConsole f;
  ProgramHooks& hooks = f.console;
  f.console.print("a");
  EXPECT_EQ(f.display.changes, 1);
  hooks.checkEndSignal();
  EXPECT_EQ(f.display.changes, 2);
  f.console.pause(1);
  hooks.checkEndSignal();
  EXPECT_EQ(f.display.changes, 2) << "nothing held back after a wait";

  FakeConsole batch(false, /*interactive=*/false);
  ProgramHooks& batchHooks = batch.console;
  batch.console.print("a");
  batchHooks.checkEndSignal();
  EXPECT_EQ(batch.display.changes, 1);
  batch.keyboard.sendEndSignal(15);
  EXPECT_EQ(endOf([&] { batchHooks.checkEndSignal(); }).signal, 15);
}

TEST(ConsoleEndTest, SignalDuringTypingEndsTheProgram) {
  FakeConsole f;
  f.keyboard.type("ab");
  f.keyboard.press("c");
  // The signal comes in while the console waits for the next key.
  struct SignallingKeyboard : Keyboard {
    testing::ScriptedKeyboard& inner;
    int waits = 0;
    explicit SignallingKeyboard(testing::ScriptedKeyboard& k) : inner(k) {}
    std::optional<Key> readKey(std::optional<Nanos> deadline) override {
      if (!deadline && ++waits == 3) inner.sendEndSignal(1);
      return inner.readKey(deadline);
    }
    int pendingEndSignal() override { return inner.pendingEndSignal(); }
  } keyboard(f.keyboard);
  Console console({f.display, keyboard, f.speaker, f.clock}, false, true);
  const ProgramEnd end = endOf([&] { console.inputLine(); });
  EXPECT_EQ(end.exitStatus, 129);
  EXPECT_EQ(trimmedRow(console.screen(), 1), "ab");
}

}  // namespace
}  // namespace kestrin
