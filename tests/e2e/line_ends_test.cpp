// A program saved on Linux (LF line ends), as a user at a terminal works
// with it: extracted from the menu into routine files that keep its line
// ends, and its routine names listed on the screen.
#include <gtest/gtest.h>

#include <string>

#include "e2e/menu_steps.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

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

  ASSERT_TRUE(listRoutinesOnScreen(s, "unix"));
  EXPECT_EQ(s.text(15, 2, 60),
            "SUB: ShowMenu  SUB: PrintRep  FNCT: Balance# FNCT: Max%     ");
  EXPECT_TRUE(quitAfterListing(s));
}

}  // namespace
}  // namespace kestrin::e2e
