// Disk: the system calls that Kestrin makes on files and directories,
// behind one small interface, so that a test can stand in for the disk
// and make any call fail with the error it wants.  Each call is the
// system call of the same name: a result below 0 means failure, with
// errno telling why.  Nothing else in the program opens, reads or makes
// a directory.
//
// The calls that take a name take it relative to a directory descriptor
// (`dir`, as openat(2) does): AT_FDCWD for the current directory, or the
// open descriptor of the directory that routine files go into (-o DIR),
// so that a name is never pasted onto a directory's path.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// One entry of a directory as its reading gives it: the name, and the
// type the file system tells (DT_REG for a regular file, DT_DIR, DT_LNK...;
// DT_UNKNOWN where it tells none).
struct DirectoryEntry {
  std::string_view name;
  unsigned char type = 0;
};

// The entries that one reading of a directory gave, their names held in
// the block's own bytes: valid until the block is read into again.  A
// block is reused from reading to reading, so that a directory of
// thousands of entries costs no allocation for each.
struct DirectoryBlock {
  std::vector<DirectoryEntry> entries;
  // Room for `capacity` bytes, left as the last reading wrote them.
  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
  // Room for at least `size` bytes (what was there is dropped).
  char* room(std::size_t size) {
    if (capacity < size) {
      bytes.reset(new char[size]);
      capacity = size;
    }
    return bytes.get();
  }
};

class Disk {
 public:
  virtual ~Disk() = default;
  virtual int openAt(int dir, const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, char* into, std::size_t count) = 0;
  virtual ssize_t pread(int fd, char* into, std::size_t count, off_t offset) = 0;
  virtual ssize_t write(int fd, const char* from, std::size_t count) = 0;
  // writev(2): the pieces in order, as one write.  A test's disk may
  // leave it to write(), which this does piece by piece.
  virtual ssize_t writev(int fd, const struct iovec* pieces, int count);
  virtual int close(int fd) = 0;
  // mmap(2) of the first `size` bytes of the file open on `fd`, read
  // only (PROT_READ, MAP_PRIVATE); MAP_FAILED on failure.
  // A disk that maps nothing (a test's, by default) fails with ENODEV, and
  // the file is then read by read().
  virtual void* mapPrivate(int fd, std::size_t size);
  // munmap(2) of a mapping that mapPrivate gave.
  virtual int unmap(void* at, std::size_t size);
  virtual int fstat(int fd, struct stat& info) = 0;
  // fstatat, following a symbolic link only when `followLink` is true.
  virtual int statAt(int dir, const std::string& path, struct stat& info, bool followLink) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  // faccessat with the effective user: 0 when the file may be written.
  virtual int mayWriteAt(int dir, const std::string& path) = 0;
  // Opens the directory at `path` to read its entries (openat with
  // O_DIRECTORY, following a link as a path does): a descriptor of its
  // own, closed with close().
  virtual int openDirectoryAt(int dir, const std::string& path) = 0;
  // Reads the next entries of the directory open on `fd` into `block`,
  // in place of what it held ("." and ".." among them, as the system
  // gives them): how many, 0 at the end of the directory.
  virtual ssize_t readEntries(int fd, DirectoryBlock& block) = 0;
  // Makes the directory `path` with every parent it lacks (mode 0777
  // before the umask); 0 also when it stands there already.  A name on
  // the way that is no directory fails (ENOTDIR, EEXIST).
  virtual int makeDirectories(const std::string& path) = 0;
  // flock(2) on an open descriptor (a directory's too).
  virtual int flock(int fd, int operation) = 0;
  // fgetxattr(2) and fsetxattr(2): an extended attribute of the open
  // file (ENOTSUP, or EPERM, where its file system keeps none of the
  // kind; ENODATA when the file has none of that name).
  virtual ssize_t fgetxattr(int fd, const char* name, char* into, std::size_t size) = 0;
  virtual int fsetxattr(int fd, const char* name, const char* from, std::size_t size) = 0;
  // The canonical path of the file open on `fd` (absolute, no link, no
  // "." or ".."), as realpath(3) gives it for `path`, the name it was
  // opened by: read from the descriptor (/proc/self/fd) where the system
  // tells it, else realpath of `path`; empty when neither can be found.
  virtual std::string canonicalPath(int fd, const std::string& path) = 0;

  // The same calls on names of the current directory.
  int open(const std::string& path, int flags, mode_t mode) {
    return openAt(AT_FDCWD, path, flags, mode);
  }
  int stat(const std::string& path, struct stat& info, bool followLink) {
    return statAt(AT_FDCWD, path, info, followLink);
  }
  int mayWrite(const std::string& path) { return mayWriteAt(AT_FDCWD, path); }
};

// The disk of the running system.
Disk& systemDisk();

}  // namespace kestrin
