#include "console/signal_watch.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kestrin {
namespace {

// Every signal whose default ends a process is caught, so that Kestrin
// can store its files and restore the terminal first.
TEST(SignalWatch, RecordsEveryEndingSignal) {
  for (const int signal : SignalWatch::endSignals()) {
    SignalWatch watch(true);
    ASSERT_TRUE(watch.quiet());
    std::raise(signal);
    EXPECT_EQ(watch.pendingEndSignal(), signal) << sigabbrev_np(signal);
  }
}

// The batch form ignores SIGPIPE: writes to a reader that has gone fail
// instead, and the work goes on.
TEST(SignalWatch, TheBatchFormIgnoresSigpipe) {
  SignalWatch watch(false);
  struct sigaction now {};
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  std::raise(SIGPIPE);
  EXPECT_EQ(watch.pendingEndSignal(), 0);
}

// A SIGCONT after the SIGTSTP undoes the stop before Kestrin acts on it:
// stopping then would leave it stopped with nothing to continue it.
TEST(SignalWatch, AContinueAfterTheStopCancelsIt) {
  SignalWatch watch(true);
  std::raise(SIGTSTP);
  std::raise(SIGCONT);
  EXPECT_FALSE(watch.takeSuspend());
  EXPECT_TRUE(watch.takeResume()) << "the screen is drawn again";

  std::raise(SIGCONT);
  std::raise(SIGTSTP);
  EXPECT_TRUE(watch.takeSuspend()) << "a stop after a continue stands";
  EXPECT_TRUE(watch.takeResume());
}

}  // namespace
}  // namespace kestrin
