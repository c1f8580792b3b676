#include "terminal/crash_restore.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>
#include <iterator>

#include "basic/signal_handover.h"

namespace kestrin::crash_restore {

namespace {

// Global because a signal handler can reach nothing else (with the
// recorded signals, the only global state): what a crash handler needs,
// written by prepare() at start-up before install(), only read by them.
struct RestoreData {
  int fd = -1;
  termios saved = {};
  char reset[256] = {};
  std::size_t resetLength = 0;
  volatile std::sig_atomic_t armed = 0;
  std::terminate_handler previousTerminate = nullptr;
};
RestoreData gData;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr std::size_t kCrashSignalCount = std::size(kCrashSignals);

// The action each crash signal had before install(): a sanitizer's or a
// debugger's handler, or the default.  Written by install() only.
struct sigaction gPrevious[kCrashSignalCount] = {};

extern "C" void onCrash(int signal, siginfo_t* info, void* context) {
  restoreNow();
  std::size_t at = 0;
  while (at < kCrashSignalCount && kCrashSignals[at] != signal) ++at;
  if (at == kCrashSignalCount) return;  // not one of ours: cannot happen
  const struct sigaction& previous = gPrevious[at];
  // What was there before takes the signal over, as if Kestrin had never
  // caught it.
  handOverSignal(signal, previous, info, context);
}

[[noreturn]] void onTerminate() {
  restoreNow();
  // The library's own handler names the exception, then aborts.
  if (gData.previousTerminate != nullptr) gData.previousTerminate();
  std::abort();
}

}  // namespace

void prepare(int fd, const termios& saved, std::string_view resetBytes) {
  gData.armed = 0;
  gData.fd = fd;
  gData.saved = saved;
  gData.resetLength = std::min(resetBytes.size(), sizeof gData.reset - 1);
  std::memcpy(gData.reset, resetBytes.data(), gData.resetLength);
  gData.armed = 1;
}

void install() {
  for (std::size_t at = 0; at < kCrashSignalCount; ++at) {
    struct sigaction action = {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    // SA_ONSTACK: a stack overflow can still be handled where a sanitizer
    // has set up a signal stack.  SA_NODEFER: the signal raised again
    // with the default action in force ends the process at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigaction(kCrashSignals[at], &action, &gPrevious[at]);
  }
  gData.previousTerminate = std::set_terminate(onTerminate);
}

void restoreNow() {
  if (!gData.armed) return;
  gData.armed = 0;
  std::size_t done = 0;
  while (done < gData.resetLength) {
    const ssize_t n = write(gData.fd, gData.reset + done, gData.resetLength - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(gData.fd, TCSADRAIN, &gData.saved);
}

void disarm() { gData.armed = 0; }

}  // namespace kestrin::crash_restore
