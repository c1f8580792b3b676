// Guards that make the system refuse what a test needs refused, for as
// long as they live, and put everything back afterwards.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace kestrin::testing {

// One soft resource limit of the process (setrlimit), lowered.
class ResourceLimit {
 public:
  ResourceLimit(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = soft;
    setrlimit(resource_, &lowered);
  }
  ~ResourceLimit() { setrlimit(resource_, &before_); }
  ResourceLimit(const ResourceLimit&) = delete;
  ResourceLimit& operator=(const ResourceLimit&) = delete;

 private:
  int resource_;
  rlimit before_{};
};

// A full disk: no byte may be written past offset `room` of any regular
// file (RLIMIT_FSIZE), so every write beyond it fails as on a full disk.
// The signal such a write raises is ignored meanwhile, so that the write
// itself reports the failure.
class FullDisk {
 public:
  explicit FullDisk(rlim_t room = 0) : limit_(RLIMIT_FSIZE, room) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &signalBefore_);
  }
  ~FullDisk() { sigaction(SIGXFSZ, &signalBefore_, nullptr); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  ResourceLimit limit_;
  struct sigaction signalBefore_ {};
};

}  // namespace kestrin::testing
