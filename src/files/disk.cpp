#include "files/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace kestrin {
namespace {

// The directory at `path` (relative to the current directory), made if
// missing; 0 when a directory stands there afterwards.
int makeOne(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  const int error = errno;
  // EEXIST for whatever stands there, and a read-only file system or a
  // parent that may not be written may refuse a directory that exists:
  // only a directory standing there makes it no failure.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  errno = error;
  return -1;
}

}  // namespace

ssize_t Disk::writev(int fd, const struct iovec* pieces, int count) {
  // Piece by piece; a piece written in part ends it, as a short write.
  ssize_t total = 0;
  for (int i = 0; i < count; ++i) {
    const ssize_t done = write(fd, static_cast<const char*>(pieces[i].iov_base), pieces[i].iov_len);
    if (done < 0) return total > 0 ? total : -1;
    total += done;
    if (static_cast<std::size_t>(done) < pieces[i].iov_len) break;
  }
  return total;
}

void* Disk::mapPrivate(int, std::size_t) {
  errno = ENODEV;
  return MAP_FAILED;
}

int Disk::unmap(void*, std::size_t) {
  errno = EINVAL;
  return -1;
}

namespace {

class SystemDisk : public Disk {
 public:
  int openAt(int dir, const std::string& path, int flags, mode_t mode) override {
    return ::openat(dir, path.c_str(), flags, mode);
  }
  ssize_t read(int fd, char* into, std::size_t count) override { return ::read(fd, into, count); }
  ssize_t pread(int fd, char* into, std::size_t count, off_t offset) override {
    return ::pread(fd, into, count, offset);
  }
  ssize_t write(int fd, const char* from, std::size_t count) override {
    return ::write(fd, from, count);
  }
  void* mapPrivate(int fd, std::size_t size) override {
    return ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  int unmap(void* at, std::size_t size) override { return ::munmap(at, size); }
  ssize_t writev(int fd, const struct iovec* pieces, int count) override {
    return ::writev(fd, pieces, count);
  }
  int close(int fd) override { return ::close(fd); }
  int fstat(int fd, struct stat& info) override { return ::fstat(fd, &info); }
  int statAt(int dir, const std::string& path, struct stat& info, bool followLink) override {
    return ::fstatat(dir, path.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW);
  }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int mayWriteAt(int dir, const std::string& path) override {
    return ::faccessat(dir, path.c_str(), W_OK, AT_EACCESS);
  }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  ssize_t fgetxattr(int fd, const char* name, char* into, std::size_t size) override {
    return ::fgetxattr(fd, name, into, size);
  }
  int fsetxattr(int fd, const char* name, const char* from, std::size_t size) override {
    return ::fsetxattr(fd, name, from, size, 0);
  }
  std::string canonicalPath(int fd, const std::string& path) override {
    // One call on the descriptor, where realpath would look at every
    // component of the path; a file deleted since it was opened has no
    // path of its own.
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::array<char, 4096> into;
    const ssize_t got = ::readlink(link, into.data(), into.size());
    if (got > 0 && static_cast<std::size_t>(got) < into.size() && into[0] == '/') {
      const std::string_view found(into.data(), static_cast<std::size_t>(got));
      if (!found.ends_with(" (deleted)")) return std::string(found);
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
  }
  int openDirectoryAt(int dir, const std::string& path) override {
    return ::openat(dir, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  }
  ssize_t readEntries(int fd, DirectoryBlock& block) override {
    // getdents64 reads as many entries as fit the block, the position
    // kept by the descriptor: no stream of the C library to hold.  The
    // names are left where the system put them, each ended by a NUL.
    constexpr std::size_t kBlockBytes = 32 * 1024;
    char* const bytes = block.room(kBlockBytes);
    block.entries.clear();
    ssize_t got;
    while ((got = ::getdents64(fd, bytes, kBlockBytes)) < 0 && errno == EINTR) {
    }
    if (got <= 0) return got;
    for (ssize_t at = 0; at < got;) {
      // The entry's fixed part, copied out so that it is read aligned.
      dirent64 entry;
      std::memcpy(&entry, bytes + at, offsetof(dirent64, d_name));
      block.entries.push_back({std::string_view(bytes + at + offsetof(dirent64, d_name)), entry.d_type});
      at += entry.d_reclen;
    }
    return static_cast<ssize_t>(block.entries.size());
  }
  int makeDirectories(const std::string& path) override {
    if (path.empty()) {
      errno = ENOENT;
      return -1;
    }
    // Each parent in turn, from the first ("a" of "a/b/c"), then the
    // directory itself.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      if (path[slash - 1] == '/') continue;  // "a//b": one parent
      if (makeOne(path.substr(0, slash)) != 0) {
        // A parent that is a file: what a path through it is.
        if (errno == EEXIST) errno = ENOTDIR;
        return -1;
      }
    }
    return makeOne(path);
  }
};

}  // namespace

Disk& systemDisk() {
  static SystemDisk disk;
  return disk;
}

}  // namespace kestrin
