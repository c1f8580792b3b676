// A disk that fails when told to: every call goes to the real disk but
// for the one a test plans to fail, which fails with the planned errno
// instead, once.  Calls on a file descriptor are matched by the name the
// descriptor was opened with (a directory's too: "." for the current
// one).  A directory is read one entry a call, so that a reading can be
// made to fail midway, after as many entries as a test wants.  It counts
// the readings of directories begun, for the tests that say how often a
// piece of work reads its directory.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/disk.h"

namespace kestrin::testing {

enum class DiskCall {
  Open, Read, Write, Close, Fstat, Stat, Ftruncate,
  OpenDirectory, ReadDirectory, MakeDirectories, Lock, GetRecord, SetRecord
};

const char* nameOf(DiskCall call);

class FaultyDisk : public Disk {
 public:
  // The first `call` on a file whose name holds `namePart` fails with
  // `error` (the call is not made); later calls go through.  With
  // `after`, that many such calls go through first (the entries of a
  // directory read before its reading fails).
  void failOnce(DiskCall call, std::string namePart, int error, int after = 0) {
    call_ = call;
    namePart_ = std::move(namePart);
    error_ = error;
    after_ = after;
    planned_ = true;
  }
  bool failed() const { return failed_; }
  // How many readings of a directory were begun (its first entries
  // asked for), and forgetting them.
  int directoryReadings() const { return readings_; }
  void forgetReadings() { readings_ = 0; }
  // From now on the disk keeps no extended attribute, as FAT, or tmpfs
  // without user attributes: every fgetxattr and fsetxattr fails with
  // ENOTSUP.
  void keepNoRecords() { keepsNoRecords_ = true; }
  // From now on the first write to each file whose name holds `namePart`
  // first runs `hold`: a seam for what happens meanwhile.
  void beforeFirstWrite(std::string namePart, std::function<void()> hold) {
    holdPart_ = std::move(namePart);
    hold_ = std::move(hold);
  }

  int openAt(int dir, const std::string& path, int flags, mode_t mode) override;
  ssize_t read(int fd, char* into, std::size_t count) override;
  ssize_t pread(int fd, char* into, std::size_t count, off_t offset) override;
  ssize_t write(int fd, const char* from, std::size_t count) override;
  int close(int fd) override;
  int fstat(int fd, struct stat& info) override;
  int statAt(int dir, const std::string& path, struct stat& info, bool followLink) override;
  int ftruncate(int fd, off_t length) override;
  int mayWriteAt(int dir, const std::string& path) override;
  int openDirectoryAt(int dir, const std::string& path) override;
  ssize_t readEntries(int fd, DirectoryBlock& block) override;
  int makeDirectories(const std::string& path) override;
  int flock(int fd, int operation) override;
  ssize_t fgetxattr(int fd, const char* name, char* into, std::size_t size) override;
  int fsetxattr(int fd, const char* name, const char* from, std::size_t size) override;
  std::string canonicalPath(int fd, const std::string& path) override;

 private:
  // True when this call is the one to fail: errno is set then.
  bool fails(DiskCall call, const std::string& path);
  bool fails(DiskCall call, int fd);

  Disk& real_ = systemDisk();
  std::map<int, std::string> names_;  // open descriptors
  // The entries of each directory being read, read from the real disk
  // and not yet handed out; whether its reading has begun.
  struct Reading {
    DirectoryBlock pending;
    std::size_t next = 0;
    bool begun = false;
  };
  std::map<int, Reading> readings_of_;
  int readings_ = 0;
  int after_ = 0;
  DiskCall call_ = DiskCall::Open;
  std::string namePart_;
  int error_ = 0;
  bool planned_ = false;
  bool failed_ = false;
  bool keepsNoRecords_ = false;
  std::string holdPart_;
  std::function<void()> hold_;
  std::set<int> held_;  // descriptors whose first write was held
};

}  // namespace kestrin::testing
