/*
 * Checks what the user sees, hears and gets as exit status when an error stops the program or a
 * notice is shown, and the farewell that ends a run. The code under test works on the rig's
 * console, speaker, clock and report, whose records are examined afterwards. rig.run hands back
 * the program's end, or nothing when the code simply returned. A runtime error goes on to the
 * farewell, so its own row and tones have to be sought among the earlier records.
 */
#include "program/error_trap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/app_rig.h"

namespace kestrin::testing {
namespace {

// 34 characters long, which fills columns 20 to 53 of row 18 exactly.
const std::string kThankYou = " \xFE Thank you for using KESTRIN! \xFE ";

std::vector<int> tonesOf(const RecordingSpeaker& speaker) {
  std::vector<int> hz;
  for (const PlayedTone& tone : speaker.tones) hz.push_back(tone.hz);
  return hz;
}

TEST(OnRuntimeError, ShowsTheNumbersOnRow20AndEnds) {
  struct Case {
    int error;
    int line;
    std::string row;
    std::string message;
  };
  // The row on the screen keeps the blank that follows the line number; the reported message is
  // the same text without it.
  const Case cases[] = {
      {53, 1300, "An error has occurred: # 53  at line  1300 ",
       "An error has occurred: # 53  at line  1300"},
      {5, 1490, "An error has occurred: # 5  at line  1490 ",
       "An error has occurred: # 5  at line  1490"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    AppRig rig;
    // Colours set beforehand, so that the 14 found on row 20 shows that the trap took them over.
    rig.console.setColor(14, 1);
    const auto end = rig.run([&] { onRuntimeError(rig.program, c.error, c.line); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    // The farewell has changed the screen by now, so the text is looked for in the recorded
    // screens instead of the present one.
    const Screen* shown = rig.display.lastShowing(20, 2, c.row);
    ASSERT_NE(shown, nullptr);
    // No colour of its own: the colours in force.
    EXPECT_EQ(foregroundAt(*shown, 20, 2), 14);
    EXPECT_EQ(rig.report.messages, std::vector<std::string>{c.message});
  }
}

// Sixteen tones are expected at least: 0 to 7 come before the pause, 8 to 15 are the farewell's.
TEST(OnRuntimeError, PausesThreeSecondsAfterItsChime) {
  AppRig rig;
  rig.run([&] { onRuntimeError(rig.program, 53, 1300); });
  // The first four tones are the trap's chime of 0.6 tick each.
  ASSERT_GE(rig.speaker.tones.size(), 16u);
  EXPECT_EQ(tonesOf(rig.speaker).front(), 1000);
  const Nanos chime = rig.speaker.tones[0].length;
  const Nanos farewellChime = rig.speaker.tones[8].length;
  EXPECT_GT(chime, farewellChime);
  // The farewell's chime starts once the three seconds are over.
  const Nanos gap = rig.speaker.tones[8].start - (rig.speaker.tones[7].start + rig.speaker.tones[7].length);
  // The bound lies 100 ms under three seconds, so a slightly shorter pause still passes.
  EXPECT_GE(gap, std::chrono::milliseconds(2900));
}

TEST(ShowErrorNotice, ReturnsOnlyWhenTheMenuMayAskAgain) {
  struct Case {
    std::string message;
    AfterNotice after;
  };
  const Case cases[] = {
      {"Bad File Name", AfterNotice::AskAgain},
      {"Bad Filename", AfterNotice::EndProgram},
      {"file does not end in .bas", AfterNotice::EndProgram},
      {"Unacceptable filename: Read documentation", AfterNotice::EndProgram},
      {"Counter error: inform author", AfterNotice::EndProgram},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AppRig rig;
    const auto end = rig.run([&] { showErrorNotice(rig.program, c.message, c.after); });
    // The expectation follows the `after` value and not the wording: AskAgain returns with badName
    // at 1, EndProgram ends with status 1 and leaves badName at 0.
    const bool returns = c.after == AfterNotice::AskAgain;
    EXPECT_EQ(!end, returns);
    EXPECT_EQ(rig.program.state.badName, returns ? 1 : 0);
    if (end) {
      EXPECT_EQ(end->exitStatus, 1);
    }
    // The farewell writes on row 18 too, so after EndProgram the notice is found only in an
    // earlier screen.
    const Screen* shown = rig.display.lastShowing(18, 2, "Error Located: " + c.message);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(foregroundAt(*shown, 18, 2), 14);
    EXPECT_EQ(rig.report.messages, std::vector<std::string>{"Error Located: " + c.message});
  }
}

TEST(ShowErrorNotice, LeavesTheRestOfRow18) {
  AppRig rig(/*monochrome=*/true);
  rig.console.locate(18, 1);
  rig.console.print(std::string(70, 'x'));
  showErrorNotice(rig.program, "Bad File Name", AfterNotice::AskAgain);
  // The notice is 28 characters long and covers columns 2 to 29; the "x" in columns 1 and 30 shows
  // that the row is not cleared first.
  EXPECT_EQ(rowText(rig.screen(), 18, 1, 30), "xError Located: Bad File Namex");
  EXPECT_EQ(foregroundAt(rig.screen(), 18, 2), 7);
  // Two seconds of pause after the chime.
  EXPECT_GE(rig.clock.now(), std::chrono::seconds(2));
}

TEST(SayFarewell, FinalState) {
  for (const bool monochrome : {false, true}) {
    SCOPED_TRACE(monochrome ? "monochrome" : "colour");
    AppRig rig(monochrome);
    if (!monochrome) rig.console.setColor(14, 1);
    // Numbered rows make it visible which ones the farewell scrolls, clears or leaves alone.
    for (int row = 1; row <= 25; ++row) {
      rig.console.locate(row, 1);
      rig.console.print("row " + std::to_string(row));
    }
    // Set before the call, since the farewell passes on the status it finds.
    rig.program.exitStatus = 1;
    const auto end = rig.run([&] { sayFarewell(rig.program); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    const Screen& screen = rig.screen();
    // Rows 2 to 12 moved up one row by the scroll; row 25 stays.
    EXPECT_EQ(trimmedRow(screen, 1), "row 2");
    EXPECT_EQ(trimmedRow(screen, 11), "row 12");
    // The last row of the scrolled area is left blank; row 13 does not move up into it.
    EXPECT_EQ(trimmedRow(screen, 12), "");
    EXPECT_EQ(trimmedRow(screen, 25), "row 25");
    EXPECT_EQ(rowText(screen, 18, 20, 34), kThankYou);
    EXPECT_EQ(trimmedRow(screen, 17), "");
    EXPECT_EQ(trimmedRow(screen, 23), "");
    EXPECT_EQ(trimmedRow(screen, 24), "");
    EXPECT_EQ(rig.console.cursor().row, 23);
    EXPECT_EQ(rig.console.cursor().col, 1);
    EXPECT_TRUE(rig.console.cursor().visible);
    EXPECT_EQ(rig.console.foreground(), 7);
    EXPECT_EQ(rig.console.background(), 0);
    // The box is three rows high and as wide as the text. On a monochrome display it keeps 7 on 0,
    // so nothing sets it off from its surroundings.
    for (int col = 20; col <= 53; ++col) {
      for (int row = 17; row <= 19; ++row)
        ASSERT_EQ(backgroundAt(screen, row, col), monochrome ? 0 : 7) << row << "/" << col;
      ASSERT_EQ(foregroundAt(screen, 18, col), monochrome ? 7 : 9) << col;
    }
    // The first column to the right of the box still has the background set at the start.
    EXPECT_EQ(backgroundAt(screen, 18, 54), monochrome ? 0 : 1);
    // The attribute holds the foreground in its low four bits and the background above them: 7 on
    // 0, matching the colours the console is left with.
    EXPECT_EQ(screen.at(23, 1).attr, 0x07);
    // Four pairs, the second tone at three quarters of the first: 1000 gives 750, 2200 gives 1650.
    EXPECT_EQ(tonesOf(rig.speaker),
              (std::vector<int>{1000, 750, 1400, 1050, 1800, 1350, 2200, 1650}));
  }
}

TEST(SayFarewell, EndsWithTheStatusInForce) {
  AppRig rig;
  const auto end = rig.run([&] { sayFarewell(rig.program); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exitStatus, 0);
  EXPECT_EQ(end->signal, 0);
}

}  // namespace
}  // namespace kestrin::testing
