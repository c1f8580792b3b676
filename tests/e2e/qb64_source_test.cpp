// A program written as QB64's editor and hand-indenting users keep it
// (Sub and End Function in mixed case, indented, after PRIVATE and
// STATIC, a DECLARE LIBRARY block, a code page 437 arrow in a string, a
// SUBTOTAL variable): extracted from the menu, listed on the screen and
// listed for scripts, with the same routines under the same names in all
// three.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/batch_run.h"
#include "e2e/menu_steps.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// The routines of demo/qb64.bas, in the order they stand.
const std::vector<std::string> kNames = {"Title", "Roll%", "Best%", "Tally"};

TEST(Qb64SourceTest, EveryRoutineUnderOneNameOnScreenInFilesAndInTheList) {
  ScratchDirectory dir;
  dir.copyDemo("qb64.bas");

  // The listing for scripts: name, kind, first and end line, file.
  const BatchRun listed = runBatch(dir.path(), {"--list", "qb64"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "Title\tSUB\t15\t19\tTitle.bas\n"
            "Roll%\tFUNCTION\t21\t29\tRoll%.bas\n"
            "Best%\tFUNCTION\t31\t33\tBest%.bas\n"
            "Tally\tSUB\t35\t37\tTally.bas\n");
  std::vector<std::string> listedNames;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) listedNames.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(listedNames, kNames);

  SessionOptions options;
  options.dir = dir.path();
  PtySession s(options);
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();

  // The extraction: one routine file for each, a dot for each routine.
  s.send("qb64\r");
  ASSERT_TRUE(s.waitForText(18, 30, "* COMPLETED!! *")) << s.screenDump();
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  std::set<std::string> files{"qb64.bas"};
  for (const std::string& name : kNames) {
    files.insert(name + ".bas");
    EXPECT_TRUE(dir.exists(name + ".bas")) << name;
  }
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    present.insert(entry.path().filename().string());
  EXPECT_EQ(present, files);
  // The arrow in a string is a byte of its line and ends nothing.
  EXPECT_EQ(dir.read("Title.bas"),
            "'> Sub Title <\r\n\r\n    Cls\r\n    Print \"\x1A Dice \x1B\"\r\n"
            "    Print String$(20, \"-\")\r\n'>  End of Subroutine  <\r\n");
  EXPECT_EQ(dir.read("Tally.bas"),
            "'> static sub\tTally (n AS INTEGER) <\r\n\r\n    SUBTOTAL = SUBTOTAL + n\r\n"
            "'>  End of Subroutine  <\r\n");
  EXPECT_EQ(dir.read("Best%.bas"),
            "'>   private function Best% (a%, b%) <\r\n\r\n"
            "    If a% > b% Then Best% = a% Else Best% = b%\r\n'>  End of Function  <\r\n");

  // The on-screen listing: the same four names, in the same order.
  ASSERT_TRUE(listRoutinesOnScreen(s, "qb64"));
  EXPECT_EQ(s.text(15, 2, 60), "SUB: Title     FNCT: Roll%    FNCT: Best%    SUB: Tally     ")
      << s.screenDump();
  std::vector<std::string> shown;
  for (int col = 2; col <= 62; col += 15) {
    const std::string entry = trimmed(s.text(15, col, 14));
    if (!entry.empty()) shown.push_back(entry.substr(entry.find(": ") + 2));
  }
  EXPECT_EQ(shown, kNames);
  EXPECT_EQ(s.rowText(16), "") << "one row of entries only";
  EXPECT_TRUE(quitAfterListing(s));
}

}  // namespace
}  // namespace kestrin::e2e
