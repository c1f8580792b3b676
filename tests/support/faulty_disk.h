// A disk that fails when told to: every call goes to the real disk but
// for the one a test plans to fail, which fails with the planned errno
// instead, once.  Calls on a file descriptor are matched by the name the
// descriptor was opened with.
#pragma once

#include <map>
#include <string>

#include "files/disk.h"

namespace kestrin::testing {

enum class DiskCall { Open, Read, Write, Close, Fstat, Stat, Ftruncate };

const char* nameOf(DiskCall call);

class FaultyDisk : public Disk {
 public:
  // The first `call` on a file whose name holds `namePart` fails with
  // `error` (the call is not made); later calls go through.
  void failOnce(DiskCall call, std::string namePart, int error) {
    call_ = call;
    namePart_ = std::move(namePart);
    error_ = error;
    planned_ = true;
  }
  bool failed() const { return failed_; }

  int openAt(int dir, const std::string& path, int flags, mode_t mode) override;
  ssize_t read(int fd, char* into, std::size_t count) override;
  ssize_t pread(int fd, char* into, std::size_t count, off_t offset) override;
  ssize_t write(int fd, const char* from, std::size_t count) override;
  int close(int fd) override;
  int fstat(int fd, struct stat& info) override;
  int statAt(int dir, const std::string& path, struct stat& info, bool followLink) override;
  int ftruncate(int fd, off_t length) override;
  int mayWriteAt(int dir, const std::string& path) override;

 private:
  // True when this call is the one to fail: errno is set then.
  bool fails(DiskCall call, const std::string& path);
  bool fails(DiskCall call, int fd);

  Disk& real_ = systemDisk();
  std::map<int, std::string> names_;  // open descriptors
  DiskCall call_ = DiskCall::Open;
  std::string namePart_;
  int error_ = 0;
  bool planned_ = false;
  bool failed_ = false;
};

}  // namespace kestrin::testing
