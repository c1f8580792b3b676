#include "console/crash_restore.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>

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

extern "C" void onCrash(int signal) {
  restoreNow();
  // SA_RESETHAND has put back the default action: the signal now ends
  // the process as it would have without Kestrin.
  raise(signal);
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
  for (const int signal : kCrashSignals) {
    struct sigaction action = {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal, &action, nullptr);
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
