/*
 * Forwards the Disk calls straight to the operating system through one shared, stateless object;
 * results and errno come back untouched, so a call cut short by EINTR is repeated by callers such
 * as openFile, not here.
 */
#include "files/disk.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrin {
namespace {

class SystemDisk : public Disk {
 public:
  int openAt(int dir, const std::string& path, int flags, mode_t mode) override {
    return ::openat(dir, path.c_str(), flags, mode);
  }
  ssize_t read(int fd, char* into, std::size_t count) override { return ::read(fd, into, count); }
  // Leaves the descriptor's offset where it was: after headOf has looked at a file's first bytes,
  // writing still starts at byte 0, over the kept head.
  ssize_t pread(int fd, char* into, std::size_t count, off_t offset) override {
    return ::pread(fd, into, count, offset);
  }
  ssize_t write(int fd, const char* from, std::size_t count) override {
    return ::write(fd, from, count);
  }
  int close(int fd) override { return ::close(fd); }
  int fstat(int fd, struct stat& info) override { return ::fstat(fd, &info); }
  int statAt(int dir, const std::string& path, struct stat& info, bool followLink) override {
    return ::fstatat(dir, path.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW);
  }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int mayWriteAt(int dir, const std::string& path) override {
    // Without AT_EACCESS the check would use the real user and group, while an open goes by the
    // effective ones.
    return ::faccessat(dir, path.c_str(), W_OK, AT_EACCESS);
  }
};

}  // namespace

Disk& systemDisk() {
  static SystemDisk disk;
  return disk;
}

}  // namespace kestrin
