// Disk: the system calls that the file channels make, behind one small
// interface, so that a test can stand in for the disk and make any call
// fail with the error it wants.  Each call is the system call of the
// same name: a result below 0 means failure, with errno telling why.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kestrin {

class Disk {
 public:
  virtual ~Disk() = default;
  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, char* into, std::size_t count) = 0;
  virtual ssize_t pread(int fd, char* into, std::size_t count, off_t offset) = 0;
  virtual ssize_t write(int fd, const char* from, std::size_t count) = 0;
  virtual int close(int fd) = 0;
  virtual int fstat(int fd, struct stat& info) = 0;
  // stat, or lstat when `followLink` is false.
  virtual int stat(const std::string& path, struct stat& info, bool followLink) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  // faccessat with the effective user: 0 when the file may be written.
  virtual int mayWrite(const std::string& path) = 0;
};

// The disk of the running system.
Disk& systemDisk();

}  // namespace kestrin
