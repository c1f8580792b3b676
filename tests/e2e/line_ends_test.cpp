// A program saved on Linux (LF line ends), as a user at a terminal works
// with it: extracted from the menu into routine files that keep its line
// ends, and its routine names listed on the screen.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

constexpr std::string_view kPrompt = "Enter Basic Program File Name to Print Subs & Functions: ";
constexpr std::string_view kBackToMenu = "■ Press any key to return to Main Menu ■";

bool atMenu(const PtySession& s) {
  return s.text(21, 4, 57) == kPrompt && s.text(21, 61, 20) == std::string(20, ' ');
}

std::string withLfEnds(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

TEST(LineEndsTest, AnLfSourceIsExtractedAndListedLikeAnyOther) {
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  dir.write("unix.bas", withLfEnds(dir.read("demo.bas")));
  SessionOptions options;
  options.dir = dir.path();
  PtySession s(options);
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();

  s.send("unix\r");
  // The summary first, so that the menu waited for is the one after it.
  ASSERT_TRUE(s.waitForText(18, 30, "* COMPLETED!! *")) << s.screenDump();
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  EXPECT_EQ(dir.read("ShowMenu.bas"),
            "'> SUB ShowMenu <\n\n  CLS\n  PRINT \"1 - Deposit\"\n  PRINT \"2 - Withdraw\"\n"
            "  PRINT \"3 - Report\"\n'>  End of Subroutine  <\n");
  for (const char* name : {"ShowMenu.bas", "PrintRep.bas", "Balance#.bas", "Max%.bas"}) {
    const std::string routine = dir.read(name);
    EXPECT_EQ(routine.find('\r'), std::string::npos) << name;
    EXPECT_TRUE(routine.ends_with("  <\n")) << name << ": no footer";
  }

  // Keys typed before the prompt reads its line are thrown away: wait
  // until the menu stands still.
  s.settle();
  s.send("L\r");
  ASSERT_TRUE(s.waitForText(17, 1, " or [ENTER] to list files: ")) << s.screenDump();
  s.send("unix\r");
  ASSERT_TRUE(s.waitForText(23, 19, kBackToMenu)) << s.screenDump();
  EXPECT_EQ(s.text(15, 2, 60),
            "SUB: ShowMenu  SUB: PrintRep  FNCT: Balance# FNCT: Max%     ");
  // Only a key pressed while the listing waits ends it.
  s.settle();
  s.send(" ");
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  s.settle();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
}

}  // namespace
}  // namespace kestrin::e2e
