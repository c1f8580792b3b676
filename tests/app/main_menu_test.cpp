/*
 * Drives the main menu on a simulated machine and checks what a user would see, hear and get back.
 * A test plans key presses on the rig's clock, runs the menu, and then inspects the program state,
 * the screens the display kept, the report and the tones. The result of the run is empty when the
 * menu returned with an accepted name, and holds a ProgramEnd with an exit status when the program
 * ended. Keys have to be planned before the run starts. Two ways in are covered: answers typed at
 * the prompts, and a command tail put in the state beforehand.
 */
#include "app/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/source_name.h"
#include "program/title_screen.h"
#include "support/app_rig.h"

namespace kestrin::testing {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// The text is 57 characters long. Drawn from column 4 it fills columns 4 to 60, which is why the
// tests look for the echoed answer at column 61.
const std::string kPrompt = "Enter Basic Program File Name to Print Subs & Functions: ";
const std::string kBlankError = " Error: Wrong or no filename given ";
// These 27 characters start at column 1, so the answer is echoed from column 28.
const std::string kListingPrompt = " or [ENTER] to list files: ";

// The menu throws away keys typed before its prompt, so each answer is
// typed at a moment of its own, well after the pauses of the pass before.
void typeAt(AppRig& rig, const std::string& keys, Nanos at) {
  // The characters of one answer share one moment and are queued in order, so the menu finds the
  // whole answer waiting.
  for (char c : keys) rig.keyboard.pressAt(Key(1, c), at);
}

// A rig whose directory already holds demo.bas with data in it, so that "demo" is an answer the
// menu accepts.
struct MenuRig : AppRig {
  explicit MenuRig(bool monochrome = false) : AppRig(monochrome) {
    dir.write("demo.bas", sourceText({"SUB Main", "END SUB"}));
    // The monochrome rig keeps its colours untouched, because its test expects attribute 0x07 in
    // every cell.
    if (!monochrome) console.setColor(14, 1);
  }
  // Answers typed one minute apart, from minute 1 on.
  std::optional<ProgramEnd> answer(const std::vector<std::string>& answers) {
    // The first answer comes at minute 1, the second at minute 2. An answer that arrived while the
    // previous one was still being handled could be thrown away.
    for (std::size_t i = 0; i < answers.size(); ++i)
      typeAt(*this, answers[i], minutes(static_cast<int>(i) + 1));
    // The title is drawn first, so its chime comes before anything the menu sounds. Tests that
    // call runMainMenu alone skip this step.
    return run([&] {
      showTitle(program);
      runMainMenu(program);
    });
  }
};

// Checks the menu piece by piece, text and colour, on a kept screen. The live screen will not do,
// because the menu has gone on by the time the run returns.
TEST(MainMenu, DrawsItsBoxTextsAndPrompt) {
  MenuRig rig;
  ASSERT_FALSE(rig.answer({"demo\r"}));
  const Screen* menu = rig.display.lastShowing(21, 4, kPrompt);
  ASSERT_NE(menu, nullptr);
  struct Piece {
    int row;
    int col;
    std::string text;
    int colour;
  };
  // With a corner at each end the edge is 76 characters long. From column 2 it reaches column 77,
  // where the right side of the box is expected.
  const std::string line(74, '\xC4');
  std::vector<Piece> pieces = {
      {14, 4, "<ENTER> -", 14},
      {14, 13, "  list files in this area", 10},
      {16, 10, "Q - ", 14},
      {16, 14, " quit Kestrin program", 10},
      {18, 10, "L - ", 14},
      {18, 14, " list the subs & functions of a .bas file to screen", 10},
      {13, 2, "\xD6" + line + "\xB7", 11},
      {19, 2, "\xD3" + line + "\xBD", 11},
      {21, 4, kPrompt, 10},
  };
  // The sides fill the rows between the top edge on row 13 and the bottom edge on row 19.
  for (int row = 14; row <= 18; ++row) {
    pieces.push_back({row, 2, "\xBA", 11});
    pieces.push_back({row, 77, "\xBA", 11});
  }
  for (const Piece& piece : pieces) {
    SCOPED_TRACE("row " + std::to_string(piece.row) + " col " + std::to_string(piece.col));
    EXPECT_EQ(rowText(*menu, piece.row, piece.col, static_cast<int>(piece.text.size())), piece.text);
    // The colour is compared in every cell of the piece, blanks included, so a colour change one
    // column too early or late is noticed.
    for (int col = piece.col; col < piece.col + static_cast<int>(piece.text.size()); ++col)
      EXPECT_EQ(foregroundAt(*menu, piece.row, col), piece.colour) << "col " << col;
  }
  // The answer is echoed after the prompt in colour 14.
  const Screen* typed = rig.display.lastShowing(21, 61, "demo");
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(foregroundAt(*typed, 21, 61), 14);
}

// Runs the same answer on both kinds of screen and compares them row by row. The colour rig serves
// as the reference for the text.
TEST(MainMenu, MonochromeShowsTheSameWithoutColour) {
  MenuRig colour;
  MenuRig mono(/*monochrome=*/true);
  ASSERT_FALSE(colour.answer({"demo\r"}));
  ASSERT_FALSE(mono.answer({"demo\r"}));
  const Screen* inColour = colour.display.lastShowing(21, 4, kPrompt);
  const Screen* inMono = mono.display.lastShowing(21, 4, kPrompt);
  ASSERT_NE(inColour, nullptr);
  ASSERT_NE(inMono, nullptr);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(rowText(*inMono, row), rowText(*inColour, row)) << "row " << row;
    // ASSERT stops at the first wrong cell; with EXPECT a wrong attribute could be reported up to
    // 2000 times.
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(inMono->at(row, col).attr, 0x07);
  }
}

// Shows how an answer becomes a file name: outer blanks go, letters become small, and ".bas" is
// added to a name of up to eight characters that lacks it. So "a.txt" turns into "a.txt.bas",
// while "  Demo.Bas  " gets no second ending. Answering l first leads to the listing prompt and
// leaves listToScreen at 1.
TEST(MainMenu, AcceptedAnswers) {
  struct Case {
    std::vector<std::string> answers;
    std::string file;  // created before the menu runs
    std::string entry;
    int listToScreen;
  };
  const Case cases[] = {
      {{"DEMO\r"}, "", "demo.bas", 0},
      {{"  Demo.Bas  \r"}, "", "demo.bas", 0},
      {{"abcdefgh\r"}, "abcdefgh.bas", "abcdefgh.bas", 0},
      {{"a.txt\r"}, "a.txt.bas", "a.txt.bas", 0},
      {{"l\r", "demo\r"}, "", "demo.bas", 1},
      {{"L\r", "demo\r"}, "", "demo.bas", 1},
      // A blank before q or l makes it a file name.
      {{" q\r"}, "q.bas", "q.bas", 0},
      {{" l\r"}, "l.bas", "l.bas", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.answers));
    MenuRig rig;
    // The file needs some data, because an empty one counts as not existing.
    if (!c.file.empty()) rig.dir.write(c.file, "x\r\n");
    ASSERT_FALSE(rig.answer(c.answers));
    EXPECT_EQ(rig.program.state.entry, c.entry);
    EXPECT_EQ(rig.program.state.candidateName, c.entry);
    EXPECT_EQ(rig.program.state.listToScreen, c.listToScreen);
    EXPECT_EQ(rig.program.state.fileFound, 1);
    EXPECT_EQ(rig.program.state.badName, 0);
  }
}

TEST(MainMenu, QuitEndsTheProgram) {
  for (const std::string quit : {"q\r", "Q\r"}) {
    MenuRig rig;
    const auto end = rig.answer({quit});
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 0);
    // The farewell is 28 characters, and a blank and the block character make 30.
    EXPECT_EQ(rowText(rig.screen(), 18, 23, 30), "Thank you for using KESTRIN! \xFE");
    EXPECT_TRUE(rig.report.messages.empty());
  }
}

// Enter alone shows the file listing, which waits for a key, and then the main prompt returns.
// That all keys are used up proves that "x" went to the listing's wait and not into the next
// answer.
TEST(MainMenu, EmptyAnswerListsTheFilesAndAsksAgain) {
  MenuRig rig;
  typeAt(rig, "\r", minutes(1));
  typeAt(rig, "x", minutes(2));  // ends the listing's wait
  typeAt(rig, "demo\r", minutes(3));
  ASSERT_FALSE(rig.run([&] { runMainMenu(rig.program); }));
  ASSERT_NE(rig.display.lastShowing(23, 18, "\xFE Press any key"), nullptr);
  EXPECT_EQ(rig.program.state.entry, "demo.bas");
  EXPECT_TRUE(rig.keyboard.exhausted());
}

TEST(MainMenu, EmptyAnswerAtTheListingPromptForgetsTheListing) {
  MenuRig rig;
  // The second Enter is typed ahead and answers the listing prompt with nothing. The file listing
  // follows, and then the main prompt, where "demo" must no longer count as a request to list to
  // the screen.
  typeAt(rig, "l\r\r", minutes(1));
  typeAt(rig, "x", minutes(2));
  typeAt(rig, "demo\r", minutes(3));
  ASSERT_FALSE(rig.run([&] { runMainMenu(rig.program); }));
  ASSERT_NE(rig.display.lastShowing(23, 18, "\xFE Press any key"), nullptr);
  EXPECT_EQ(rig.program.state.entry, "demo.bas");
  EXPECT_EQ(rig.program.state.listToScreen, 0);
}

TEST(MainMenu, ListingPromptPlacesAndColours) {
  MenuRig rig;
  typeAt(rig, "l\r", minutes(1));
  typeAt(rig, "demo\r", minutes(2));
  ASSERT_FALSE(rig.run([&] { runMainMenu(rig.program); }));
  const Screen* asked = rig.display.lastShowing(17, 1, kListingPrompt);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(rowText(*asked, 15, 1, 51), " Enter filename to list subs & functions to screen,");
  // Column 1 holds the leading blank, so the colour is read from the first letter in column 2.
  EXPECT_EQ(foregroundAt(*asked, 15, 2), 11);
  EXPECT_EQ(foregroundAt(*asked, 17, 2), 11);
  // The menu's rows were cleared before.
  EXPECT_EQ(trimmedRow(*asked, 13), "");
  // Row 13 held the top edge of the box and row 21 the main prompt.
  EXPECT_EQ(trimmedRow(*asked, 21), "");
  const Screen* typed = rig.display.lastShowing(17, 28, "demo");
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(foregroundAt(*typed, 17, 28), 14);
}

// Only the main prompt drops waiting keys. Here all keys arrive together: "l" and Enter are taken
// by the main prompt, and "demo" must still be there for the listing prompt.
TEST(MainMenu, KeysTypedAheadReachTheListingPrompt) {
  MenuRig rig;
  typeAt(rig, "l\rdemo\r", minutes(1));
  ASSERT_FALSE(rig.run([&] { runMainMenu(rig.program); }));
  EXPECT_EQ(rig.program.state.entry, "demo.bas");
  EXPECT_EQ(rig.program.state.listToScreen, 1);
}

TEST(MainMenu, KeysTypedDuringAMessageAreThrownAway) {
  MenuRig rig;
  typeAt(rig, "two words\r", minutes(1));
  // If these keys survived, the next answer would read "zzq" and be looked up as a file instead of
  // quitting.
  typeAt(rig, "zz", minutes(1) + seconds(1));  // during the message's pause
  typeAt(rig, "q\r", minutes(2));
  const auto end = rig.run([&] { runMainMenu(rig.program); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exitStatus, 0);
  EXPECT_EQ(rig.report.messages, std::vector<std::string>{"Error: Wrong or no filename given"});
}

// A failing name at the main prompt: where its message stands, in which
// colour, what the batch form says, and whether the menu asks again.
TEST(MainMenu, FailingNames) {
  struct Case {
    std::string answer;
    int row;
    int col;
    std::string shown;
    int colour;
    std::string message;
    bool asksAgain;
  };
  const Case cases[] = {
      {"two words", 23, 1, kBlankError, 14, "Error: Wrong or no filename given", true},
      {"missing", 23, 1, "  Error: missing.bas does not exist in this directory", 12,
       "Error: missing.bas does not exist in this directory", true},
      {"empty", 23, 1, "  Error: empty.bas does not exist in this directory", 12,
       "Error: empty.bas does not exist in this directory", true},
      {"   ", 23, 1, "  Error: .bas does not exist in this directory", 12,
       "Error: .bas does not exist in this directory", true},
      {"bad$", 18, 2, "Error Located: Bad File Name", 14, "Error Located: Bad File Name", true},
      {"abcdefghi.bas", 18, 2, "Error Located: Bad File Name", 14, "Error Located: Bad File Name",
       true},
      {"abcdefghi", 18, 2, "Error Located: Unacceptable filename: Read documentation", 14,
       "Error Located: Unacceptable filename: Read documentation", false},
      {"notes.txt", 18, 2, "Error Located: Unacceptable filename: Read documentation", 14,
       "Error Located: Unacceptable filename: Read documentation", false},
      {"demo.bas.old", 18, 2, "Error Located: file does not end in .bas", 14,
       "Error Located: file does not end in .bas", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    MenuRig rig;
    // An existing file without data must be reported as missing. The other file has data, so its
    // refusal cannot come from its absence.
    rig.dir.write("empty.bas", "");
    rig.dir.write("demo.bas.old", "x\r\n");
    const auto end = rig.answer({c.answer + "\r", "q\r"});
    ASSERT_TRUE(end);
    // Asked again, the user quits (0); otherwise the notice ended it (1).
    EXPECT_EQ(end->exitStatus, c.asksAgain ? 0 : 1);
    ASSERT_FALSE(rig.report.messages.empty());
    EXPECT_EQ(rig.report.messages.front(), c.message);
    const Screen* shown = rig.display.lastShowing(c.row, c.col, c.shown);
    ASSERT_NE(shown, nullptr);
    // Two columns to the right of the start lies a letter in each of these texts, whether they
    // begin with two blanks, one or none.
    EXPECT_EQ(foregroundAt(*shown, c.row, c.col + 2), c.colour);
    EXPECT_EQ(rig.keyboard.exhausted(), c.asksAgain);
    // A typed name is simply asked again: nothing is kept for the shell.
    // A notice that ends the program tells the shell the name and why.
    if (c.asksAgain) {
      EXPECT_TRUE(rig.report.closingLines.empty());
    } else {
      ASSERT_EQ(rig.report.closingLines.size(), 2u);
      // The closing line is the name as typed, a colon, and the message without its "Error
      // Located: " part, as in "notes.txt: Unacceptable filename: Read documentation". The
      // subtraction holds because each name that ends the program here has a message with that
      // beginning.
      EXPECT_EQ(rig.report.closingLines[0],
                (c.answer == "abcdefghi" ? "abcdefghi" : c.answer) + ": " +
                    c.message.substr(std::string("Error Located: ").size()));
      EXPECT_EQ(rig.report.closingLines[1], kSourceNameRule);
    }
  }
}

// After the listing prompt the same messages move from row 23 to row 14. The one for a wrong name
// also changes colour, from 14 to 9, while the one for a missing file stays at 12.
TEST(MainMenu, MessagesAfterTheListingPromptStandOnRow14) {
  struct Case {
    std::string name;
    std::string shown;
    int colour;
  };
  const Case cases[] = {
      {"two words", kBlankError, 9},
      {"missing", "  Error: missing.bas does not exist in this directory", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRig rig;
    const auto end = rig.answer({"l\r", c.name + "\r", "q\r"});
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 0);
    const Screen* shown = rig.display.lastShowing(14, 1, c.shown);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(foregroundAt(*shown, 14, 3), c.colour);
  }
}

TEST(MainMenu, MessageComesWithItsChimeAndPause) {
  MenuRig rig;
  const auto end = rig.answer({"missing\r", "q\r"});
  ASSERT_TRUE(end);
  // Title chime, message chime (0.2 tick tones), title chime, farewell chime.
  ASSERT_EQ(rig.speaker.tones.size(), 32u);
  EXPECT_EQ(rig.speaker.tones[8].hz, 1000);
  EXPECT_GT(rig.speaker.tones[8].length, rig.speaker.tones[0].length);
  // The pause of 2 seconds is 36 clock ticks.
  const Nanos afterChime = rig.speaker.tones[16].start - rig.speaker.tones[15].start;
  // At about 18.2 ticks a second, 36 ticks last some 1977 milliseconds, a little less than 2
  // seconds, so the bound sits just under that. The span is taken from start to start and
  // therefore includes the last tone of the message chime.
  EXPECT_GE(afterChime, std::chrono::milliseconds(1970));
}

// Started with a command tail the menu shows nothing and reads no key; a
// name that fails a check ends the program after its message.
TEST(MainMenu, CommandTailPath) {
  struct Case {
    std::string tail;
    std::string entry;
    int row;
    int col;
    std::string shown;
    int colour;
    std::string message;
    std::vector<std::string> closingLines;  // the name and why; for a refused name, the rule
  };
  const Case cases[] = {
      {"A B", "a b.bas", 23, 1, kBlankError, 10, "Error: Wrong or no filename given",
       {"a b.bas: Wrong or no filename given"}},
      {"MISSING", "missing.bas", 23, 1, "  Error: missing.bas does not exist in this directory", 12,
       "Error: missing.bas does not exist in this directory",
       {"missing.bas: does not exist in this directory"}},
      {"BAD$", "bad$.bas", 18, 2, "Error Located: Bad File Name", 14,
       "Error Located: Bad File Name", {"bad$.bas: Bad File Name", std::string(kSourceNameRule)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    MenuRig rig;
    rig.program.state.commandTail = c.tail;
    rig.program.state.entry = c.entry;
    // A good answer lies ready as bait: it must remain unread, and the prompt must never have been
    // shown.
    typeAt(rig, "demo\r", minutes(1));
    const auto end = rig.run([&] { runMainMenu(rig.program); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    EXPECT_EQ(rig.report.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(rig.report.closingLines, c.closingLines);
    const Screen* shown = rig.display.lastShowing(c.row, c.col, c.shown);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(foregroundAt(*shown, c.row, c.col + 2), c.colour);
    EXPECT_EQ(rig.display.lastShowing(21, 4, kPrompt), nullptr);
    EXPECT_FALSE(rig.keyboard.exhausted());
    // The farewell follows the message.
    EXPECT_EQ(rowText(rig.screen(), 18, 23, 28), "Thank you for using KESTRIN!");
  }
}

TEST(MainMenu, CommandTailNamingAGoodFileReturnsAtOnce) {
  MenuRig rig;
  showTitle(rig.program);
  // The title is copied before the menu runs, so that it can be compared with the screen left
  // afterwards. A good name must leave every row of text as it was.
  const Screen title = rig.screen();
  rig.program.state.commandTail = "DEMO";
  rig.program.state.entry = "demo.bas";
  typeAt(rig, "x\r", minutes(1));
  ASSERT_FALSE(rig.run([&] { runMainMenu(rig.program); }));
  EXPECT_EQ(rig.program.state.entry, "demo.bas");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(rig.screen(), row), rowText(title, row));
  EXPECT_FALSE(rig.keyboard.exhausted());
  EXPECT_TRUE(rig.report.messages.empty());
}

}  // namespace
}  // namespace kestrin::testing
