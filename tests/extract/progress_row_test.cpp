// The progress dot leaves the screen, the cursor and the colour exactly as
// setColor, locate and printLine(".") would, also when the dot is already
// there, and a terminating signal still ends the program: on every dot
// drawn, and within 16 lines of an extraction that draw the same dot.
#include "extract/progress_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "support/fake_devices.h"

namespace kestrin::testing {
namespace {

// The dot drawn the long way, as the reference.
void drawDotInFull(Console& console, int count, int place, std::size_t nameLength) {
  const int column = std::min<int>(static_cast<int>(12 + nameLength) + place, Screen::kCols);
  console.setColor(count % 7 + 8);
  console.locate(18, column);
  console.printLine(".");
}

struct Step {
  int count;
  int place;
  // Something else the program does on the screen before the dot.
  std::function<void(Console&)> before;
};

struct DotCase {
  const char* what;
  std::vector<Step> steps;
};

TEST(ProgressRow, DotLeavesTheSameScreenAsDrawingItInFull) {
  const auto nothing = [](Console&) {};
  const std::vector<DotCase> cases = {
      {"the same dot again and again", {{0, 0, nothing}, {0, 0, nothing}, {0, 0, nothing}}},
      {"a routine found between", {{0, 0, nothing}, {1, 1, nothing}, {1, 1, nothing}}},
      {"the named extraction's place behind the count", {{1, 0, nothing}, {1, 0, nothing}, {2, 1, nothing}}},
      {"the cursor moved elsewhere", {{0, 0, nothing}, {0, 0, [](Console& c) { c.locate(5, 5); }}}},
      {"the cursor left at column 2 of row 19",
       {{0, 0, nothing}, {0, 0, [](Console& c) { c.locate(19, 2); }}}},
      {"another colour set", {{0, 0, nothing}, {0, 0, [](Console& c) { c.setColor(3); }}}},
      {"another background set", {{0, 0, nothing}, {0, 0, [](Console& c) { c.setColor(8, 4); }}}},
      {"the dot overwritten",
       {{0, 0, nothing}, {0, 0, [](Console& c) { c.locate(18, 1); c.printLine(std::string(80, ' ')); c.locate(19, 1); }}}},
      {"dots held at column 80", {{70, 70, nothing}, {71, 71, nothing}, {71, 71, nothing}}},
  };
  for (const DotCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeConsole fast;
    FakeConsole full;
    for (const Step& step : c.steps) {
      step.before(fast.console);
      step.before(full.console);
      drawProgressDot(fast.console, static_cast<std::int16_t>(step.count),
                      static_cast<std::int16_t>(step.place), 3);
      drawDotInFull(full.console, step.count, step.place, 3);
      EXPECT_EQ(fast.console.screen(), full.console.screen());
      EXPECT_EQ(fast.console.cursor(), full.console.cursor());
      EXPECT_EQ(fast.console.foreground(), full.console.foreground());
      EXPECT_EQ(fast.console.background(), full.console.background());
    }
  }
}

TEST(ProgressRow, RepeatedDotStillEndsTheProgramOnASignal) {
  FakeConsole fake;
  drawProgressDot(fake.console, 0, 0, 3);
  drawProgressDot(fake.console, 0, 0, 3);
  fake.keyboard.sendEndSignal(SIGTERM);
  try {
    drawProgressDot(fake.console, 0, 0, 3);
    FAIL() << "the dot went on past a pending end signal";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(end.exitStatus, 128 + SIGTERM);
  }
}

TEST(ProgressRow, LinesOfTheSameDotEndTheProgramOnASignalWithinSixteen) {
  FakeConsole fake;
  ProgressDots dots(3);
  dots.draw(fake.console, 1, 1);
  fake.keyboard.sendEndSignal(SIGTERM);
  int lines = 0;
  try {
    for (; lines < 100; ++lines) dots.draw(fake.console, 1, 1);
    FAIL() << "the dots went on past a pending end signal";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.signal, SIGTERM);
  }
  EXPECT_LT(lines, static_cast<int>(ProgressDots::kKeepUpStride));
}

TEST(ProgressRow, RepeatedDotStillTellsTheDisplayOnATerminal) {
  // A display that holds a change back for a frame draws it on a later
  // call; a repeated dot must not starve it of calls.
  FakeConsole fake;
  drawProgressDot(fake.console, 0, 0, 3);
  const int before = fake.display.changes;
  drawProgressDot(fake.console, 0, 0, 3);
  EXPECT_GT(fake.display.changes, before);
}

// A source named by a long path keeps the row's room for its dots: the
// row shows the path's end after "...", within 80 columns.
TEST(ShownSourceName, CutsOnlyAPathTooLongForTheRow) {
  const std::string fits(49, 'a');
  EXPECT_EQ(shownSourceName("demo.bas"), "demo.bas");
  EXPECT_EQ(shownSourceName(fits), fits);
  const std::string path = "games/" + std::string(60, 'd') + "/GORILLA.BAS";
  const std::string shown = shownSourceName(path);
  EXPECT_EQ(shown.size(), 49u);
  EXPECT_TRUE(shown.starts_with("..."));
  EXPECT_TRUE(path.ends_with(shown.substr(3)));
  // A summary's row leaves less room; the name's end is shown still.
  EXPECT_EQ(shownSourceName(path, 21).size(), 21u);
  EXPECT_EQ(shownSourceName(path, 0), "...ILLA.BAS");
}

}  // namespace
}  // namespace kestrin::testing
