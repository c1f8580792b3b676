#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/app_rig.h"

namespace kestrin::testing {
namespace {

TEST(CommandTail, ArgumentsBecomeOneUpperCaseTrimmedTail) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      {{}, ""},
      {{"   "}, ""},
      {{"demo", "/print"}, "DEMO /PRINT"},
      {{"  demo  "}, "DEMO"},
      {{"demo\r", "/print"}, "DEMO"},
      {{"a\tb "}, "A\tB"},
      {{"\x84t\xE9"}, "\x84T\xE9"},  // only a to z change
      {{"demo", ""}, "DEMO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(commandTailOf(c.args), c.tail);
  }
  EXPECT_EQ(commandTailOf({std::string("ab\0cd", 5)}), "AB");
}

TEST(ParseCommandLine, SplitsTheTail) {
  struct Case {
    std::string tail;
    std::string fileTail;
    std::string target;
    std::string entry;
  };
  const Case cases[] = {
      {"", "", "", ".bas"},
      {"DEMO", "DEMO", "", "demo.bas"},
      {"DEMO.BAS", "DEMO.BAS", "", "demo.bas"},
      {"DEMO /PRINT", "DEMO", "PRINT", "demo.bas"},
      {"DEMO PRINT", "DEMO", "PRINT", "demo.bas"},
      {"DEMO /PRINT.BAS", "DEMO", "PRINT", "demo.bas"},
      {"DEMO / PRINT", "DEMO", " PRINT", "demo.bas"},
      {"DEMO /AB", "DEMO", "AB", "demo.bas"},
      {"DEMO /", "DEMO", "", "demo.bas"},
      {"/X Y", "/X", "Y", "/x.bas"},
      {"DEMO PRINT EXTRA", "DEMO", "PRINT EXTRA", "demo.bas"},
      {"A B/C", "A B", "C", "a b.bas"},
      {"LONGNAME", "LONGNAME", "", "longname.bas"},
      {"DEMO.BAS.OLD", "DEMO.BAS.OLD", "", "demo.bas.old"},
      {"DEMO   /PRINT   ", "DEMO", "PRINT", "demo.bas"},
      {"DEMO /BAS", "DEMO", "BAS", "demo.bas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tail \"" + c.tail + "\"");
    AppRig rig;
    rig.program.state.commandTail = c.tail;
    EXPECT_FALSE(rig.run([&] { parseCommandLine(rig.program); }));
    EXPECT_EQ(rig.program.state.commandTail, c.fileTail);
    EXPECT_EQ(rig.program.state.targetName, c.target);
    EXPECT_EQ(rig.program.state.entry, c.entry);
  }
}

TEST(ParseCommandLine, FilePartWithoutBasEndsTheProgram) {
  for (const std::string tail : {"DEMO.TXT", "LONGNAME1", "DEMO/PRINT"}) {
    SCOPED_TRACE(tail);
    AppRig rig;
    rig.program.state.commandTail = tail;
    const auto end = rig.run([&] { parseCommandLine(rig.program); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    EXPECT_EQ(rig.report.messages, std::vector<std::string>{"Error Located: Bad Filename"});
    ASSERT_NE(rig.display.lastShowing(18, 2, "Error Located: Bad Filename"), nullptr);
  }
}

}  // namespace
}  // namespace kestrin::testing
