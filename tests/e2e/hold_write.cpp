// A seam for the tests of runs at once, preloaded into Kestrin
// (LD_PRELOAD): the first write of the process to a file whose path ends
// in $KESTRIN_HOLD_NAME waits until the test lets it go.  It makes
// $KESTRIN_HOLD_SIGN to say it holds, then opens the named pipe
// $KESTRIN_HOLD_GO for reading (which waits for the test to open it for
// writing) and reads it to its end.  Whichever call makes the write, it
// is held the same way.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool held = false;

template <class Call>
Call real(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

void holdBefore(int fd) {
  const char* name = std::getenv("KESTRIN_HOLD_NAME");
  const char* sign = std::getenv("KESTRIN_HOLD_SIGN");
  const char* go = std::getenv("KESTRIN_HOLD_GO");
  if (held || !name || !sign || !go) return;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t got = readlink(link, path, sizeof path - 1);
  if (got <= 0) return;
  path[got] = '\0';
  const std::size_t length = std::strlen(name);
  if (static_cast<std::size_t>(got) < length || std::strcmp(path + got - length, name) != 0) return;
  held = true;
  close(open(sign, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  const int wait = open(go, O_RDONLY | O_CLOEXEC);
  if (wait < 0) return;
  static const auto readOne = real<ssize_t (*)(int, void*, std::size_t)>("read");
  char byte;
  while (readOne(wait, &byte, 1) > 0) {
  }
  close(wait);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* from, std::size_t count) {
  static const auto call = real<ssize_t (*)(int, const void*, std::size_t)>("write");
  holdBefore(fd);
  return call(fd, from, count);
}

extern "C" ssize_t writev(int fd, const struct iovec* from, int count) {
  static const auto call = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
  holdBefore(fd);
  return call(fd, from, count);
}

extern "C" ssize_t pwrite(int fd, const void* from, std::size_t count, off_t offset) {
  static const auto call = real<ssize_t (*)(int, const void*, std::size_t, off_t)>("pwrite");
  holdBefore(fd);
  return call(fd, from, count, offset);
}
