// A crash while Kestrin holds the terminal: the terminal comes back as it
// was found, and the process still dies of what killed it.  Each case
// runs in a child process on its own pseudo-terminal.
#include "console/crash_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "console/signal_watch.h"
#include "console/system_clock.h"
#include "console/terminal.h"
#include "support/test_name.h"

namespace kestrin {
namespace {

enum class Crash { kSegmentationFault, kAbort, kUncaughtException, kDivideByZeroSignal };

void throwIt() { throw std::runtime_error("nobody catches this"); }
void (*volatile thrower)() = throwIt;
// The test framework catches what a test throws; here nothing may.
void throwPastEveryone() noexcept { thrower(); }

[[noreturn]] void crash(Crash how) {
  switch (how) {
    case Crash::kSegmentationFault: std::raise(SIGSEGV); break;
    case Crash::kAbort: std::abort();
    case Crash::kUncaughtException: throwPastEveryone(); break;
    case Crash::kDivideByZeroSignal: std::raise(SIGFPE); break;
  }
  std::_Exit(0);
}

struct CrashCase {
  const char* name;
  Crash how;
  int signal;
};

class CrashWithTheTerminalInRawMode : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashWithTheTerminalInRawMode, RestoresItAndDiesOfTheSignal) {
  const CrashCase& c = GetParam();
  int master = -1;
  int slave = -1;
  winsize size = {25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios found;
  tcgetattr(slave, &found);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(master);
    std::FILE* in = fdopen(slave, "r");
    std::FILE* out = fdopen(dup(slave), "w");
    dup2(slave, STDERR_FILENO);  // the library's last words go there too
    SystemClock clock;
    SignalWatch signals(true);
    Terminal terminal(clock, signals, false, in, out, "xterm-256color");
    crash_restore::install();
    Screen screen;
    CursorState cursor;
    cursor.visible = true;
    terminal.flush(screen, cursor);
    crash(c.how);
  }

  close(slave);
  std::string written;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child's side is closed
    written.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
  EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;

  // The reset bytes came after the last thing drawn: cursor shown, plain
  // attributes, keypad mode left.
  const std::size_t reset = written.rfind("\x1b[?1l");
  EXPECT_NE(reset, std::string::npos) << c.name;
  EXPECT_NE(written.find("\x1b[?25h", written.rfind("\x1b[?25l")), std::string::npos) << c.name;

  // The modes as found (the slave is reopened: the child's ends are gone).
  const int again = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(again, 0);
  termios after;
  tcgetattr(again, &after);
  EXPECT_EQ(after.c_lflag, found.c_lflag) << c.name;
  EXPECT_EQ(after.c_iflag, found.c_iflag) << c.name;
  EXPECT_EQ(after.c_cc[VINTR], found.c_cc[VINTR]) << c.name;
  close(again);
  close(master);
}

const CrashCase kCrashes[] = {
    {"SIGSEGV", Crash::kSegmentationFault, SIGSEGV},
    {"SIGFPE", Crash::kDivideByZeroSignal, SIGFPE},
    {"abort", Crash::kAbort, SIGABRT},
    {"uncaught exception", Crash::kUncaughtException, SIGABRT},
};
INSTANTIATE_TEST_SUITE_P(Crashes, CrashWithTheTerminalInRawMode, ::testing::ValuesIn(kCrashes),
                         [](const ::testing::TestParamInfo<CrashCase>& info) {
                           return testing::testName(info.param.name);
                         });

}  // namespace
}  // namespace kestrin
