// A crash while Kestrin holds the terminal: the terminal comes back as it
// was found, and the process still dies of what killed it.  Each case
// runs in a child process on its own pseudo-terminal.
#include "terminal/crash_restore.h"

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

#include "support/test_name.h"
#include "terminal/signal_watch.h"
#include "terminal/system_clock.h"
#include "terminal/terminal.h"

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
    // Nothing caught these before Kestrin (a sanitizer would have).
    for (const int signal : {SIGSEGV, SIGFPE, SIGABRT}) std::signal(signal, SIG_DFL);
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
    terminal.display().flush(screen, cursor);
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

// What caught a crash signal before Kestrin gets it after the terminal is
// restored: a handler that wants the signal's information gets the
// signal's own (here the value that sigqueue sent), so that a sanitizer
// can still report the fault; a plain handler is called; the default
// action ends the process.  The "terminal" is a pipe that shows the order
// in which the reset bytes and the earlier handler's word came.
enum class Before { kInfoHandler, kPlainHandler, kDefault };

struct ChainCase {
  const char* name;
  int signal;
  Before before;
  int exitStatus;  // with kDefault: the signal that ends the process
  const char* written;
};

int gChainFd = -1;
void say(const std::string& text) {
  [[maybe_unused]] const auto n = write(gChainFd, text.data(), text.size());
}
extern "C" void infoHandler(int signal, siginfo_t* info, void*) {
  say(" info " + std::to_string(signal) + " " +
      std::to_string(info->si_code == SI_QUEUE ? info->si_value.sival_int : -1));
  _exit(42);
}
extern "C" void plainHandler(int signal) {
  say(" plain " + std::to_string(signal));
  _exit(43);
}

// All a child wrote to the pipe whose reading end is `fd`, once every
// writer has closed it; the reading end is closed after.
std::string readToEnd(int fd) {
  std::string written;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    written.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return written;
}

class CrashSignalHandedOn : public ::testing::TestWithParam<ChainCase> {};

TEST_P(CrashSignalHandedOn, ToWhatCaughtItBefore) {
  const ChainCase& c = GetParam();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    gChainFd = fds[1];
    struct sigaction before = {};
    sigemptyset(&before.sa_mask);
    if (c.before == Before::kInfoHandler) {
      before.sa_sigaction = infoHandler;
      before.sa_flags = SA_SIGINFO;
    } else {
      before.sa_handler = c.before == Before::kPlainHandler ? plainHandler : SIG_DFL;
    }
    sigaction(c.signal, &before, nullptr);
    termios modes = {};
    crash_restore::prepare(fds[1], modes, "RESET");
    crash_restore::install();
    sigval value = {};
    value.sival_int = 77;
    sigqueue(getpid(), c.signal, value);
    std::_Exit(0);
  }
  close(fds[1]);
  const std::string written = readToEnd(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (c.before == Before::kDefault) {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.exitStatus);
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitStatus);
  }
  EXPECT_EQ(written, c.written);
}

const ChainCase kChains[] = {
    {"SegvToAnInfoHandler", SIGSEGV, Before::kInfoHandler, 42, "RESET info 11 77"},
    {"BusToAnInfoHandler", SIGBUS, Before::kInfoHandler, 42, "RESET info 7 77"},
    {"AbortToAnInfoHandler", SIGABRT, Before::kInfoHandler, 42, "RESET info 6 77"},
    {"FpeToAPlainHandler", SIGFPE, Before::kPlainHandler, 43, "RESET plain 8"},
    {"IllToAPlainHandler", SIGILL, Before::kPlainHandler, 43, "RESET plain 4"},
    {"TrapToTheDefault", SIGTRAP, Before::kDefault, SIGTRAP, "RESET"},
    {"SysToTheDefault", SIGSYS, Before::kDefault, SIGSYS, "RESET"},
};
INSTANTIATE_TEST_SUITE_P(Handlers, CrashSignalHandedOn, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(__SANITIZE_ADDRESS__)
// Built with AddressSanitizer: its report of a fault still comes, after
// the terminal is given back.
TEST(CrashSignalHandedOn, TheSanitizersReportStillComes) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], STDERR_FILENO);
    termios modes = {};
    crash_restore::prepare(fds[1], modes, "RESET");
    crash_restore::install();
    std::raise(SIGSEGV);
    std::_Exit(0);
  }
  close(fds[1]);
  const std::string written = readToEnd(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(written.rfind("RESET", 0), 0u) << written;
  EXPECT_NE(written.find("AddressSanitizer: SEGV"), std::string::npos) << written;
}
#endif

}  // namespace
}  // namespace kestrin
