#include "files/folder.h"

#include <dirent.h>  // DT_REG, DT_UNKNOWN
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "basic/basic_error.h"

namespace kestrin {

namespace {

FileIdentity identityOfStat(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// openat(2) in the directory `dir`, made again when a signal interrupted it.
int openFile(Disk& disk, int dir, const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = disk.openAt(dir, path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// The flags of every open for output: a link is never followed, so output
// cannot be sent elsewhere through one, and nothing waits for a reader of
// a named pipe.
constexpr int kOutputFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;

// The flags of opening a file that stands at a name, to look at it and,
// when it may be replaced, to write into it: nothing is created, cut,
// followed or waited for.
constexpr int kExistingFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;

// Whether an open failed for want of the process's or the system's own
// means (descriptors, memory, room), which would refuse any file alike.
bool isShortage(int error) {
  switch (error) {
    case EMFILE: case ENFILE: case ENOMEM: case ENOSPC: case EDQUOT:
      return true;
    default:
      return false;
  }
}

int inputOpenError(int error) {
  switch (error) {
    case EACCES: case EPERM: case EISDIR:
      return 75;
    case ETXTBSY: case EAGAIN:
      return 70;
    case ENOTDIR:
      return 76;
    // No descriptor or memory left: the file is there, and no other
    // file could be opened either.
    case EMFILE: case ENFILE:
      return 67;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return 53;
  }
}

int outputOpenError(int error) {
  switch (error) {
    // ELOOP: a symbolic link; ENXIO: a named pipe that no one reads or a
    // device that is not there.  Neither is a file output may go into.
    case EACCES: case EPERM: case EISDIR: case EROFS: case ELOOP: case ENXIO:
      return 75;
    case ETXTBSY: case EAGAIN:
      return 70;
    case ENOENT: case ENOTDIR:
      return 76;
    case ENOMEM:
      return kOutOfMemory;
    default:  // EMFILE, ENFILE, ENOSPC, EDQUOT and the rest
      return 67;
  }
}

// Opens `path` of the directory `dir` for output (with `moreFlags`
// besides kOutputFlags) and learns what it opened into `info`: the
// descriptor, or -1 with errno set.  Error 67 when the file opened
// cannot be examined.
int openForWriting(Disk& disk, int dir, const std::string& path, int moreFlags, struct stat& info) {
  const int fd = openFile(disk, dir, path, kOutputFlags | moreFlags, 0666);
  if (fd >= 0 && disk.fstat(fd, info) != 0) {
    const int error = errno;
    disk.close(fd);
    throw BasicError(67, error);
  }
  return fd;
}

// At most `count` of the first bytes of an open file; fewer when it is
// shorter, none when it cannot be read.
std::string headOf(Disk& disk, int fd, std::size_t count) {
  std::string head(count, '\0');
  ssize_t got;
  while ((got = disk.pread(fd, head.data(), count, 0)) < 0 && errno == EINTR) {
  }
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

// Closes `fd` and throws `error` with `reason`.
[[noreturn]] void refuse(Disk& disk, int fd, int error, int reason) {
  disk.close(fd);
  throw BasicError(error, reason);
}

}  // namespace

Folder::Folder(Disk& disk) : disk_(disk), names_(disk) {}

Folder::Folder(Disk& disk, std::string path, Missing missing)
    : disk_(disk), fd_(-1), path_(std::move(path)), names_(disk, -1) {
  if (path_.empty()) {
    failure_ = std::strerror(ENOENT);
    return;
  }
  int made = 0;
  if (missing == Missing::kMake && disk_.makeDirectories(path_) != 0) made = errno;
  // The open says best what stands in the way (a file of that name: "Not
  // a directory"); the making's reason only when the open has none.
  int fd;
  while ((fd = disk_.openDirectoryAt(AT_FDCWD, path_)) < 0 && errno == EINTR) {
  }
  if (fd >= 0) {
    fd_ = fd;
    names_.moveTo(fd_);
    return;
  }
  if (missing == Missing::kLeave && errno == ENOENT) {
    missing_ = true;
    return;
  }
  failure_ = std::strerror(made != 0 && errno == ENOENT ? made : errno);
}

Folder::~Folder() {
  if (ownHoldFd_) disk_.close(holdFd_);
  if (fd_ >= 0) disk_.close(fd_);
}

bool Folder::hold(const std::function<void()>& interrupted, const std::function<void()>& waiting) {
  if (held_) return true;
  if (fd_ == -1 || holdGivenBack_) return false;
  if (holdFd_ < 0) {
    if (fd_ == AT_FDCWD) {
      while ((holdFd_ = disk_.openDirectoryAt(AT_FDCWD, ".")) < 0 && errno == EINTR) {
      }
      ownHoldFd_ = holdFd_ >= 0;
    } else {
      holdFd_ = fd_;
    }
    if (holdFd_ < 0) return false;
  }
  if (disk_.flock(holdFd_, LOCK_EX | LOCK_NB) == 0) return held_ = true;
  // Held already through a descriptor this process was given (`flock
  // parts kestrin -o parts ...`, as a script keeps other runs out): the
  // run works under that hold, which is not its own to let go.  Waited
  // for, it would never come.
  if (errno == EWOULDBLOCK && heldThroughGivenDescriptor()) return held_ = heldForUs_ = true;
  if (waiting) waiting();
  for (;;) {
    if (disk_.flock(holdFd_, LOCK_EX) == 0) return held_ = true;
    if (errno != EINTR) return false;
    interrupted();
  }
}

bool Folder::heldThroughGivenDescriptor() {
  struct stat mine;
  if (disk_.fstat(holdFd_, mine) != 0) return false;
  const int list = disk_.openDirectoryAt(AT_FDCWD, "/proc/self/fd");
  if (list < 0) return false;
  std::vector<int> given;
  DirectoryBlock block;
  while (disk_.readEntries(list, block) > 0) {
    for (const DirectoryEntry& entry : block.entries) {
      int fd = 0;
      const auto [end, error] = std::from_chars(entry.name.data(), entry.name.data() + entry.name.size(), fd);
      if (error == std::errc() && end == entry.name.data() + entry.name.size()) given.push_back(fd);
    }
  }
  disk_.close(list);
  for (const int fd : given) {
    if (fd == holdFd_ || fd == fd_ || fd == list) continue;
    struct stat other;
    if (disk_.fstat(fd, other) != 0 || !S_ISDIR(other.st_mode) || other.st_dev != mine.st_dev ||
        other.st_ino != mine.st_ino)
      continue;
    // Granted at once only where that descriptor's own hold is the one
    // in the way (another run's hold refuses it as it refused ours).
    if (disk_.flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  }
  return false;
}

void Folder::letGo() {
  if (!held_) return;
  held_ = false;
  if (std::exchange(heldForUs_, false)) return;
  disk_.flock(holdFd_, LOCK_UN);
}

bool Folder::giveBackHold() {
  if (!ownHoldFd_) return false;
  // Closing the descriptor lets go of the directory.
  disk_.close(holdFd_);
  holdFd_ = -1;
  ownHoldFd_ = false;
  held_ = false;
  holdGivenBack_ = true;
  return true;
}

std::string Folder::shown(std::string_view name) const {
  if (path_.empty()) return std::string(name);
  std::string shown = path_;
  if (!shown.ends_with('/')) shown += '/';
  shown += name;
  return shown;
}

std::optional<FileIdentity> Folder::identity() const {
  if (fd_ == -1) return std::nullopt;
  struct stat info {};
  const int done = fd_ == AT_FDCWD ? disk_.statAt(AT_FDCWD, ".", info, true) : disk_.fstat(fd_, info);
  if (done != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

bool Folder::takeSnapshot(NameShape shape) { return names_.snapshot(shape); }

void Folder::noteWritten(const OpenedFile& file) { names_.added(file.name, DT_REG); }

DirectoryReading Folder::regularFileNames() {
  DirectoryReading reading;
  int dir;
  while ((dir = disk_.openDirectoryAt(fd_, ".")) < 0 && errno == EINTR) {
  }
  if (dir < 0) {
    reading.error = errno;
    return reading;
  }
  DirectoryBlock block;
  std::string name;
  ssize_t got;
  while ((got = disk_.readEntries(dir, block)) > 0) {
    for (const DirectoryEntry& entry : block.entries) {
      name.assign(entry.name);
      struct stat info;
      if (disk_.statAt(dir, name, info, true) == 0 && S_ISREG(info.st_mode)) reading.names.push_back(name);
    }
  }
  // A reading that could go no further tells why, and no names.
  if (got < 0) {
    reading.error = errno;
    reading.names.clear();
  }
  disk_.close(dir);
  return reading;
}

std::optional<FileFacts> Folder::examine(std::string_view name, std::size_t headBytes,
                                         Provenance::Kind kind) {
  checkFileName(name);
  if (name.empty() || fd_ == -1) return std::nullopt;
  const std::string path = names_.resolve(name);
  struct stat info;
  if (disk_.statAt(fd_, path, info, false) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw BasicError(errno == ENOTDIR ? 76 : 75, errno);
  }
  FileFacts facts;
  facts.name = path;
  facts.size = info.st_size;
  facts.links = static_cast<std::int64_t>(info.st_nlink);
  facts.identity = identityOfStat(info);
  if (S_ISLNK(info.st_mode)) facts.kind = FileFacts::Kind::SymbolicLink;
  if (!S_ISREG(info.st_mode)) return facts;
  facts.kind = FileFacts::Kind::Regular;
  facts.writable = disk_.mayWriteAt(fd_, path) == 0;
  if (headBytes == 0 || info.st_size == 0) return facts;
  // Only the first bytes are read, whatever the file holds: a file with
  // no line end for megabytes costs no more than any other.
  const int fd = openFile(disk_, fd_, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) return facts;
  struct stat opened;
  if (disk_.fstat(fd, opened) == 0 && S_ISREG(opened.st_mode) && identityOfStat(opened) == facts.identity) {
    facts.head = headOf(disk_, fd, headBytes);
    facts.record = readProvenance(disk_, fd, kind);
  }
  disk_.close(fd);
  return facts;
}

std::optional<std::int32_t> Folder::lengthOf(std::string_view name) {
  checkFileName(name);
  if (name.empty()) return std::nullopt;
  const std::string path = names_.resolve(name);
  struct stat info;
  if (disk_.statAt(fd_, path, info, true) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw BasicError(errno == ENOTDIR ? 76 : 75, errno);
  }
  if (S_ISDIR(info.st_mode)) throw BasicError(75, EISDIR);
  // A length past the 32-bit range is told as the largest one, never as
  // a wrapped (possibly zero or negative) number.
  constexpr auto kLongest = std::numeric_limits<std::int32_t>::max();
  return info.st_size > kLongest ? kLongest : static_cast<std::int32_t>(info.st_size);
}

OpenedFile Folder::openToRead(std::string_view name) { return startReading(names_.resolve(name)); }

OpenedFile Folder::openPathToRead(std::string_view path) { return startReading(std::string(path)); }

OpenedFile Folder::startReading(const std::string& path) {
  // A regular file reads the same with or without O_NONBLOCK.
  const int fd = openFile(disk_, fd_, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) throw BasicError(inputOpenError(errno), errno);
  struct stat info;
  if (disk_.fstat(fd, info) != 0) refuse(disk_, fd, 75, errno);
  if (S_ISDIR(info.st_mode)) refuse(disk_, fd, 75, EISDIR);
  if (!S_ISREG(info.st_mode)) refuse(disk_, fd, 53, 0);
  return OpenedFile{fd, path, identityOfStat(info), info.st_size};
}

OpenedFile Folder::openToWrite(std::string_view name, const InUse& inUse) {
  std::string path = names_.resolve(name);
  // Opened without truncating first: the file is emptied only once it is
  // known to be none of the program's own.
  struct stat info;
  const int fd = openForWriting(disk_, fd_, path, 0, info);
  if (fd < 0) throw BasicError(outputOpenError(errno), errno);
  if (!S_ISREG(info.st_mode)) refuse(disk_, fd, 75, 0);
  if (inUse(identityOfStat(info))) refuse(disk_, fd, 55, 0);
  if (info.st_size > 0 && disk_.ftruncate(fd, 0) != 0) refuse(disk_, fd, 75, errno);
  return OpenedFile{fd, std::move(path), identityOfStat(info), 0};
}

std::optional<OpenedFile> Folder::openToReplace(std::string_view name, std::string_view head,
                                                const Provenance& record, const InUse& inUse,
                                                const MayReplace& mayReplace) {
  std::optional<DirectoryNames::EntryType> type;
  std::string path = names_.resolve(name, type);
  // What stands at the name is opened first, as it is: without following
  // a link, without waiting on a pipe, without creating or cutting
  // anything.  Only the open descriptor is then looked at, so that the
  // file judged is the very file written, whatever is renamed or linked
  // at the name meanwhile.  A name that the reading of the directory does
  // not hold goes straight to the exclusive create.
  if (!names_.holdsSnapshot() || type) {
    const int fd = openFile(disk_, fd_, path, kExistingFlags, 0);
    if (fd >= 0) return judgeForReplacing(fd, path, head, record, inUse, mayReplace);
    // A file that cannot be opened for writing, whatever the reason (it
    // may only be read or appended to, it is immutable, a link, a
    // directory, a socket...), is left alone: the caller takes another
    // name.  Only a shortage of the process's or the system's own means
    // that would refuse any file is an error.
    if (errno != ENOENT) {
      if (isShortage(errno)) throw BasicError(outputOpenError(errno), errno);
      return std::nullopt;
    }
  }
  if (!mayReplace(std::nullopt)) return std::nullopt;
  struct stat info;
  const int fd = openForWriting(disk_, fd_, path, O_EXCL, info);
  if (fd < 0) {
    if (errno != EEXIST) throw BasicError(outputOpenError(errno), errno);
    // Made by someone else meanwhile: never replaced unseen.  Known from
    // now on, so that a later routine of the name opens it and looks.
    names_.added(path, DT_UNKNOWN);
    return std::nullopt;
  }
  // Just made, exclusively: no channel can have it open.
  if (!S_ISREG(info.st_mode)) refuse(disk_, fd, 75, 0);
  // Given its record before a byte is in it.
  keepProvenance(disk_, fd, record);
  return OpenedFile{fd, std::move(path), identityOfStat(info), info.st_size};
}

std::optional<OpenedFile> Folder::judgeForReplacing(int fd, const std::string& path,
                                                    std::string_view head, const Provenance& record,
                                                    const InUse& inUse, const MayReplace& mayReplace) {
  struct stat info;
  if (disk_.fstat(fd, info) != 0) refuse(disk_, fd, 67, errno);
  FileFacts facts;
  facts.kind = S_ISREG(info.st_mode) ? FileFacts::Kind::Regular : FileFacts::Kind::Other;
  facts.name = path;
  facts.size = info.st_size;
  facts.links = static_cast<std::int64_t>(info.st_nlink);
  facts.identity = identityOfStat(info);
  facts.writable = true;
  if (facts.kind == FileFacts::Kind::Regular && info.st_size > 0 && !head.empty())
    facts.head = headOf(disk_, fd, std::max(head.size(), kJudgedHead));
  const bool beginsAsCallers = !head.empty() && facts.head.starts_with(head);
  // A file whose head was read has its record read, whatever it begins
  // with (the caller judges the head: its files may begin in another
  // encoding than the one it writes now); a caller whose files begin
  // with nothing in common (a module) reads every file's record of its
  // kind.
  if (!facts.head.empty() || (head.empty() && record.kind != Provenance::Kind::kSource))
    facts.record = readProvenance(disk_, fd, record.kind);
  // A file of the program's own is never replaced: the caller takes
  // another name.
  if (facts.kind != FileFacts::Kind::Regular || inUse(facts.identity) || !mayReplace(facts)) {
    disk_.close(fd);
    return std::nullopt;
  }
  // Cut back to the head it begins with rather than emptied.  A file
  // that will not be cut is one that cannot be written as wanted: left.
  const std::int64_t keep = beginsAsCallers ? static_cast<std::int64_t>(head.size()) : 0;
  if (info.st_size > keep) {
    if (disk_.ftruncate(fd, keep) != 0) {
      disk_.close(fd);
      return std::nullopt;
    }
    info.st_size = keep;
  }
  // An older routine file, or one copied without its record, is given it.
  if (facts.record != record) keepProvenance(disk_, fd, record);
  return OpenedFile{fd, std::move(facts.name), facts.identity, info.st_size};
}

}  // namespace kestrin
