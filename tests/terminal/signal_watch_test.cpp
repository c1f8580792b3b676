#include "terminal/signal_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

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

// The listing for scripts leaves SIGPIPE its default action, which ends
// it at once when its reader has gone; so does it an inherited SIG_IGN.
TEST(SignalWatch, TheListingLeavesSigpipeItsDefault) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGPIPE, &ignore, &before);
  {
    SignalWatch watch(false, true);
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
  struct sigaction after {};
  sigaction(SIGPIPE, &before, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "put back as found";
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

// Every signal that a watch takes over, in either form.
std::vector<int> watchedSignals() {
  std::vector<int> signals = SignalWatch::endSignals();
  signals.insert(signals.end(), {SIGTSTP, SIGCONT, SIGWINCH});
  return signals;
}

extern "C" void foundHandler(int) {}

// A watch gives back the dispositions it found, whatever they were: a
// handler of the program around it (with its flags and mask), an ignored
// signal, the default.
struct FoundCase {
  const char* name;
  bool terminalSignals;
};

class SignalWatchEnd : public ::testing::TestWithParam<FoundCase> {};

TEST_P(SignalWatchEnd, PutsBackTheHandlersItFound) {
  const std::vector<int> signals = watchedSignals();
  std::vector<struct sigaction> saved(signals.size());
  for (std::size_t i = 0; i < signals.size(); ++i) {
    struct sigaction found = {};
    sigemptyset(&found.sa_mask);
    switch (i % 3) {
      case 0:
        found.sa_handler = foundHandler;
        sigaddset(&found.sa_mask, SIGUSR2);
        found.sa_flags = SA_RESTART;
        break;
      case 1: found.sa_handler = SIG_IGN; break;
      default: found.sa_handler = SIG_DFL; break;
    }
    sigaction(signals[i], &found, &saved[i]);
  }
  {
    SignalWatch watch(GetParam().terminalSignals);
    struct sigaction during = {};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, foundHandler) << "the watch catches SIGTERM itself";
  }
  for (std::size_t i = 0; i < signals.size(); ++i) {
    struct sigaction now = {};
    sigaction(signals[i], &saved[i], &now);  // and the test's own put back
    const char* name = sigabbrev_np(signals[i]);
    SCOPED_TRACE(name != nullptr ? name : std::to_string(signals[i]).c_str());
    switch (i % 3) {
      case 0:
        EXPECT_EQ(now.sa_handler, foundHandler);
        EXPECT_TRUE(sigismember(&now.sa_mask, SIGUSR2));
        EXPECT_NE(now.sa_flags & SA_RESTART, 0);
        break;
      case 1: EXPECT_EQ(now.sa_handler, SIG_IGN); break;
      default: EXPECT_EQ(now.sa_handler, SIG_DFL); break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SignalWatchEnd,
                         ::testing::Values(FoundCase{"Terminal", true}, FoundCase{"Batch", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Z, the shell's fg, and Ctrl+Z again: each stop is taken by the
// watch (so the terminal can be given back first) and stops the process,
// the second as the first.  In a child of its own process group, which
// stops for real and which this test continues.
TEST(SignalWatch, ASecondStopIsTakenAsTheFirst) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    setpgid(0, 0);  // a group with a parent elsewhere in the session: it may stop
    SignalWatch watch(true);
    for (const char* stop : {"1", "2"}) {
      std::raise(SIGTSTP);
      if (!watch.takeSuspend()) std::_Exit(10);
      [[maybe_unused]] const auto n = write(fds[1], stop, 1);  // the watch took it
      watch.stopProcess();
      if (!watch.takeResume()) std::_Exit(11);
    }
    std::_Exit(0);
  }
  close(fds[1]);
  // Should the test fail half-way, the child goes with it.
  struct Reaper {
    pid_t pid;
    bool reaped = false;
    ~Reaper() {
      if (reaped) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  // A stop that the watch did not take leaves nothing to read: no wait.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  std::string taken;
  for (int stops = 0; stops < 2; ++stops) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "stop " << stops + 1 << ", status " << status;
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    char byte = 0;
    ASSERT_EQ(read(fds[0], &byte, 1), 1) << "stopped before the watch took the stop";
    taken += byte;
    kill(child, SIGCONT);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  reaper.reaped = true;
  close(fds[0]);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(taken, "12");
}

}  // namespace
}  // namespace kestrin
