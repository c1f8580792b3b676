#include <gtest/gtest.h>

#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

TEST(SmokeTest, VersionPrintsAndEndsWell) {
  SessionOptions options;
  options.args = {"--version"};
  PtySession s(options);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(s.text(1, 1, 7), "kestrin") << s.screenDump();
}

// A wrong option is refused before the terminal is touched: the two lines
// on standard error are all that shows.
TEST(SmokeTest, UnknownOptionDrawsNothing) {
  SessionOptions options;
  options.args = {"-x", "demo"};
  PtySession s(options);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 2);
  EXPECT_EQ(s.rowText(1), "kestrin: unknown option '-x'") << s.screenDump();
  EXPECT_EQ(s.rowText(2), "Try 'kestrin --help'.") << s.screenDump();
  for (int row = 3; row <= s.rows(); ++row) EXPECT_EQ(s.rowText(row), "") << s.screenDump();
  EXPECT_FALSE(s.everShowed([](const TerminalView& v) { return v.altScreen(); }));
  EXPECT_EQ(s.bells(), 0);
}

}  // namespace
}  // namespace kestrin::e2e
