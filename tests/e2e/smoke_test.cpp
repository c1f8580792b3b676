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

}  // namespace
}  // namespace kestrin::e2e
