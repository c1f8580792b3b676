#include "files/mapped_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>

#include "basic/signal_handover.h"

namespace kestrin {

namespace {

// The mappings that the SIGBUS handler mends.  A slot is taken (`size`
// set, then `begin`) before its mapping is read and given back (`begin`
// cleared first) before it is unmapped; the handler reads them and
// writes `cut` alone.
struct Guarded {
  std::atomic<char*> begin{nullptr};
  std::size_t size = 0;
  volatile std::sig_atomic_t cut = 0;
};
constexpr int kSlots = 8;
Guarded gGuarded[kSlots];
// How many slots are taken, and the action SIGBUS had before the first
// was: written outside the handler alone, with the handler in place only
// while a slot is taken.
int gTaken = 0;
struct sigaction gPrevious = {};
std::size_t gPageSize = 4096;

extern "C" void onBusError(int signal, siginfo_t* info, void* context) {
  char* const fault = static_cast<char*>(info->si_addr);
  for (Guarded& guarded : gGuarded) {
    char* const begin = guarded.begin.load(std::memory_order_relaxed);
    if (begin == nullptr || fault < begin || fault >= begin + guarded.size) continue;
    // Zero pages from the faulting one to the mapping's end: the
    // instruction that faulted reads a zero when it runs again.
    char* const page = begin + (static_cast<std::size_t>(fault - begin) / gPageSize) * gPageSize;
    void* const zeros = mmap(page, static_cast<std::size_t>(begin + guarded.size - page), PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    guarded.cut = 1;
    return;
  }
  // Not a mapping's (or it could not be mended): what stood before takes
  // the signal over, with the signal's own information.
  handOverSignal(signal, gPrevious, info, context);
}

int takeSlot(char* begin, std::size_t size) {
  for (int slot = 0; slot < kSlots; ++slot) {
    Guarded& guarded = gGuarded[slot];
    if (guarded.begin.load(std::memory_order_relaxed) != nullptr) continue;
    if (gTaken == 0) {
      gPageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
      struct sigaction action = {};
      action.sa_sigaction = onBusError;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      if (sigaction(SIGBUS, &action, &gPrevious) != 0) return -1;
    }
    ++gTaken;
    guarded.cut = 0;
    guarded.size = size;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guarded.begin.store(begin, std::memory_order_relaxed);
    return slot;
  }
  return -1;
}

void giveBackSlot(int slot) {
  gGuarded[slot].begin.store(nullptr, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (--gTaken == 0) sigaction(SIGBUS, &gPrevious, nullptr);
}

}  // namespace

MappedFile::MappedFile(Disk& disk, int fd, std::size_t size) : disk_(disk), fd_(fd), size_(size) {
  if (size == 0) return;
  void* const at = disk_.mapPrivate(fd, size);
  if (at == MAP_FAILED) return;
  slot_ = takeSlot(static_cast<char*>(at), size);
  if (slot_ < 0) {
    disk_.unmap(at, size);
    return;
  }
  at_ = static_cast<char*>(at);
}

MappedFile::~MappedFile() {
  if (at_ == nullptr) return;
  // The slot is given back once the pages are gone: until then a fault
  // in them is still the handler's.
  disk_.unmap(at_, size_);
  giveBackSlot(slot_);
}

void MappedFile::prepare(std::size_t at, std::size_t size) {
  // Whole pages; past the file's end (cut short) the call fails, and
  // the reading finds it.
  if (at_ == nullptr) return;
  const std::size_t start = at / gPageSize * gPageSize;
  if (start > letGo_) {
    madvise(at_ + letGo_, start - letGo_, MADV_DONTNEED);
    letGo_ = start;
  }
  if (size > 0) madvise(at_ + start, at + size - start, MADV_POPULATE_READ);
}

bool MappedFile::cutShort() const { return at_ != nullptr && gGuarded[slot_].cut != 0; }

bool MappedFile::shrunk() {
  if (cutShort()) return true;
  struct stat info;
  return at_ != nullptr && disk_.fstat(fd_, info) == 0 && info.st_size < static_cast<off_t>(size_);
}

}  // namespace kestrin
