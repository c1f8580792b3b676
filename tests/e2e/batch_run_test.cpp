// The batch runs' harness itself: a run that hangs is stopped at the
// deadline, and with it everything its runner started.
#include "e2e/batch_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace kestrin::e2e {
namespace {

TEST(BatchRunTest, KillsWhatTheRunnerStartedAtTheDeadline) {
  const ScratchDirectory dir;
  BatchRun run;
  // The shell's child holds the pipes open and never writes again.
  EXPECT_NONFATAL_FAILURE(
      run = runBatch(dir.path(), {}, Output::kPipe,
                     {"/bin/sh", "-c", "sleep 1000 & echo started; wait"}, milliseconds(300)),
      "at the harness's deadline, and was killed");
  EXPECT_EQ(run.out, "started\n");
  EXPECT_TRUE(run.killedAtDeadline);
  ASSERT_GT(run.group, 0);
  EXPECT_TRUE(groupGone(run.group)) << "a process of the run's group is left";
}

}  // namespace
}  // namespace kestrin::e2e
