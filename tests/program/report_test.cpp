#include "program/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin {
namespace {

// The messages the screen shows, as a failed terminal run says them again
// on standard error.
TEST(PlainMessage, DropsTheScreensLeadInAndFrame) {
  struct Case {
    const char* shown;
    const char* plain;
  };
  for (const Case c : {
           Case{"Error: nosuch.bas does not exist in this directory",
                "nosuch.bas does not exist in this directory"},
           Case{"Error Located: Bad Filename", "Bad Filename"},
           Case{"Error Located: Unacceptable filename: Read documentation",
                "Unacceptable filename: Read documentation"},
           Case{"* ZZZ Not Found In DEMO.BAS *", "ZZZ Not Found In DEMO.BAS"},
           Case{"[ NO Subs or Functions found in EMPTY.BAS ]", "NO Subs or Functions found in EMPTY.BAS"},
           Case{"An error has occurred: # 53  at line  1300", "An error has occurred: # 53  at line  1300"},
           Case{"* *", "* *"},  // a frame with nothing in it is left alone
       }) {
    EXPECT_EQ(plainMessage(c.shown), c.plain) << c.shown;
  }
}

TEST(ScreenReport, KeepsTheLastMessageOnly) {
  ScreenReport report;
  EXPECT_EQ(report.lastMessage(), "");
  report.message("Error Located: Bad File Name");
  report.routineFile("Max%.bas");
  report.message("* COMPLETED!! *");
  EXPECT_EQ(report.lastMessage(), "* COMPLETED!! *");
}

}  // namespace
}  // namespace kestrin
