#include "support/faulty_disk.h"

#include <cerrno>

namespace kestrin::testing {

const char* nameOf(DiskCall call) {
  switch (call) {
    case DiskCall::Open: return "open";
    case DiskCall::Read: return "read";
    case DiskCall::Write: return "write";
    case DiskCall::Close: return "close";
    case DiskCall::Fstat: return "fstat";
    case DiskCall::Stat: return "stat";
    case DiskCall::Ftruncate: return "ftruncate";
    case DiskCall::OpenDirectory: return "opendir";
    case DiskCall::ReadDirectory: return "readdir";
    case DiskCall::MakeDirectories: return "mkdir";
    case DiskCall::Lock: return "flock";
    case DiskCall::GetRecord: return "fgetxattr";
    case DiskCall::SetRecord: return "fsetxattr";
  }
  return "?";
}

bool FaultyDisk::fails(DiskCall call, const std::string& path) {
  if (!planned_ || call != call_ || path.find(namePart_) == std::string::npos) return false;
  if (after_ > 0) {
    --after_;
    return false;
  }
  planned_ = false;
  failed_ = true;
  errno = error_;
  return true;
}

bool FaultyDisk::fails(DiskCall call, int fd) {
  auto found = names_.find(fd);
  return fails(call, found == names_.end() ? std::string() : found->second);
}

int FaultyDisk::openAt(int dir, const std::string& path, int flags, mode_t mode) {
  if (fails(DiskCall::Open, path)) return -1;
  const int fd = real_.openAt(dir, path, flags, mode);
  if (fd >= 0) names_[fd] = path;
  return fd;
}

ssize_t FaultyDisk::read(int fd, char* into, std::size_t count) {
  return fails(DiskCall::Read, fd) ? -1 : real_.read(fd, into, count);
}

ssize_t FaultyDisk::pread(int fd, char* into, std::size_t count, off_t offset) {
  return fails(DiskCall::Read, fd) ? -1 : real_.pread(fd, into, count, offset);
}

ssize_t FaultyDisk::write(int fd, const char* from, std::size_t count) {
  if (hold_ && !held_.contains(fd)) {
    auto found = names_.find(fd);
    if (found != names_.end() && found->second.find(holdPart_) != std::string::npos) {
      held_.insert(fd);
      hold_();
    }
  }
  return fails(DiskCall::Write, fd) ? -1 : real_.write(fd, from, count);
}

int FaultyDisk::close(int fd) {
  // A close that fails still frees the descriptor, as on Linux.
  const bool failing = fails(DiskCall::Close, fd);
  const int error = errno;
  const int result = real_.close(fd);
  names_.erase(fd);
  held_.erase(fd);
  readings_of_.erase(fd);
  if (failing) {
    errno = error;
    return -1;
  }
  return result;
}

int FaultyDisk::fstat(int fd, struct stat& info) {
  return fails(DiskCall::Fstat, fd) ? -1 : real_.fstat(fd, info);
}

int FaultyDisk::statAt(int dir, const std::string& path, struct stat& info, bool followLink) {
  return fails(DiskCall::Stat, path) ? -1 : real_.statAt(dir, path, info, followLink);
}

int FaultyDisk::ftruncate(int fd, off_t length) {
  return fails(DiskCall::Ftruncate, fd) ? -1 : real_.ftruncate(fd, length);
}

int FaultyDisk::mayWriteAt(int dir, const std::string& path) { return real_.mayWriteAt(dir, path); }

int FaultyDisk::openDirectoryAt(int dir, const std::string& path) {
  if (fails(DiskCall::OpenDirectory, path)) return -1;
  const int fd = real_.openDirectoryAt(dir, path);
  if (fd >= 0) {
    names_[fd] = path;
    readings_of_[fd] = Reading{};
  }
  return fd;
}

ssize_t FaultyDisk::readEntries(int fd, DirectoryBlock& block) {
  Reading& reading = readings_of_[fd];
  if (!reading.begun) {
    reading.begun = true;
    ++readings_;
  }
  if (fails(DiskCall::ReadDirectory, fd)) return -1;
  if (reading.next == reading.pending.entries.size()) {
    reading.next = 0;
    const ssize_t got = real_.readEntries(fd, reading.pending);
    if (got <= 0) return got;
  }
  // One entry a call, its name copied into the caller's block.
  const DirectoryEntry& entry = reading.pending.entries[reading.next++];
  char* const name = block.room(entry.name.size() + 1);
  entry.name.copy(name, entry.name.size());
  block.entries.assign(1, DirectoryEntry{std::string_view(name, entry.name.size()), entry.type});
  return 1;
}

int FaultyDisk::makeDirectories(const std::string& path) {
  return fails(DiskCall::MakeDirectories, path) ? -1 : real_.makeDirectories(path);
}

}  // namespace kestrin::testing

namespace kestrin::testing {

int FaultyDisk::flock(int fd, int operation) {
  return fails(DiskCall::Lock, fd) ? -1 : real_.flock(fd, operation);
}

ssize_t FaultyDisk::fgetxattr(int fd, const char* name, char* into, std::size_t size) {
  if (keepsNoRecords_) {
    errno = ENOTSUP;
    return -1;
  }
  return fails(DiskCall::GetRecord, fd) ? -1 : real_.fgetxattr(fd, name, into, size);
}

int FaultyDisk::fsetxattr(int fd, const char* name, const char* from, std::size_t size) {
  if (keepsNoRecords_) {
    errno = ENOTSUP;
    return -1;
  }
  return fails(DiskCall::SetRecord, fd) ? -1 : real_.fsetxattr(fd, name, from, size);
}

std::string FaultyDisk::canonicalPath(int fd, const std::string& path) { return real_.canonicalPath(fd, path); }

}  // namespace kestrin::testing
