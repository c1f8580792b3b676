#include "files/file_channels.h"

#include <dirent.h>  // DT_REG, DT_UNKNOWN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>
#include <new>
#include <utility>

#include "basic/basic_error.h"
#include "basic/program_hooks.h"
#include "files/file_names.h"
#include "files/line_reader.h"
#include "files/line_writer.h"

namespace kestrin {

namespace {

constexpr int kLastChannel = 255;

// The bytes of an input channel, read from its file descriptor.
class FileSource : public ByteSource {
 public:
  FileSource(Disk& disk, int fd, ProgramHooks& hooks) : disk_(disk), fd_(fd), hooks_(hooks) {}
  std::size_t read(char* into, std::size_t capacity) override {
    // A line can go on for gigabytes without a console operation (NUL
    // bytes are dropped and never make it too long): a pending end signal
    // is looked at once a block, so that it ends such a run too.
    hooks_.checkEndSignal();
    for (;;) {
      ssize_t got = disk_.read(fd_, into, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      // 57 "Device I/O error": the file cannot be read on.  Taking it for
      // the end of the file would quietly lose the rest of the text.
      throw BasicError(57, errno);
    }
  }

 private:
  Disk& disk_;
  int fd_;
  ProgramHooks& hooks_;
};

FileIdentity identityOfStat(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// One open channel.  It owns its file descriptor; the reader or the
// writer works on it.
struct Channel {
  Channel(Disk& onDisk, ProgramHooks& hooks, int descriptor, std::string fileName, FileIdentity id,
          bool forOutput, LineEnd lineEnd = LineEnd::CrLf, std::unique_ptr<char[]> block = nullptr)
      : disk(onDisk), fd(descriptor), name(std::move(fileName)), identity(id), output(forOutput),
        source(onDisk, descriptor, hooks) {
    if (output)
      writer = std::make_unique<LineWriter>(disk, fd, lineEnd, std::move(block));
    else
      reader = std::make_unique<LineReader>(source);
  }
  ~Channel() {
    if (fd >= 0) disk.close(fd);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  Disk& disk;
  int fd;
  std::string name;
  FileIdentity identity;
  bool output;
  FileSource source;
  std::unique_ptr<LineReader> reader;
  std::unique_ptr<LineWriter> writer;
};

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

bool isChannelNumber(std::int16_t channel) { return channel >= 1 && channel <= kLastChannel; }

// Runs `work`; an error raised inside it is claimed for the file `name`.
template <class Work>
decltype(auto) aboutFile(const std::string& name, Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (BasicError& e) {
    e.claimFile(name);
    throw;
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

}  // namespace

struct FileChannels::Impl {
  Impl(Disk& onDisk, ProgramHooks& onHooks)
      : disk(onDisk), hooks(onHooks), names(onDisk), sourceNames(onDisk) {
    // Room for every channel's name beforehand: the names of files left
    // incomplete are kept also when memory has run out.
    unfinishedAtEnd.reserve(kLastChannel + 1);
  }
  Disk& disk;
  ProgramHooks& hooks;
  // Index 0 is never used: channel numbers run from 1 to 255.
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels;
  int failedEndStore = 0;
  std::string failedEndStoreName;
  int failedEndStoreReason = 0;
  std::vector<std::string> unfinishedAtEnd;
  std::vector<FileIdentity> keptUnwritten;
  // The names of the directory that routine files go into, and of the
  // current one, where sources are looked for.  They are the same
  // directory unless an output directory was given.
  DirectoryNames names;
  DirectoryNames sourceNames;
  // The output directory: its descriptor (AT_FDCWD: the current one) and
  // its path as the user gave it ("" for the current directory).
  int outputDir = AT_FDCWD;
  std::string outputPath;
  // The block of the last output channel closed, for the next one.
  std::unique_ptr<char[]> spareBlock;
  // The channel whose closing ends the names' snapshot (0: none).
  std::int16_t snapshotChannel = 0;
  // The snapshot serves a whole run of several sources (--each): taken
  // once, it outlives every source's channel.
  bool snapshotForRun = false;
  // The end action holds a weak copy: should the program's hooks outlive
  // the channels, their end action does nothing instead of reaching freed
  // memory.
  std::shared_ptr<FileChannels*> self;

  // The first file whose output could not all be stored.
  void keepFailedStore(const std::string& name, int reason) {
    if (failedEndStore != 0) return;
    failedEndStore = 61;
    failedEndStoreName = name;
    failedEndStoreReason = reason;
  }
  Channel* find(std::int16_t channel) {
    return isChannelNumber(channel) ? channels[static_cast<std::size_t>(channel)].get() : nullptr;
  }
  // Open on a channel, or kept from the channels' output.
  bool isOpen(const FileIdentity& identity) const {
    for (const auto& channel : channels)
      if (channel && channel->identity == identity) return true;
    for (const FileIdentity& file : keptUnwritten)
      if (file == identity) return true;
    return false;
  }
  void checkNewChannel(std::string_view name, std::int16_t channel) {
    if (!isChannelNumber(channel) || name.empty()) throw BasicError(52);
    if (find(channel)) throw BasicError(55);
    checkFileName(name);
  }
};

FileChannels::FileChannels(ProgramHooks& hooks, Disk& disk) : impl_(std::make_unique<Impl>(disk, hooks)) {
  impl_->self = std::make_shared<FileChannels*>(this);
  std::weak_ptr<FileChannels*> channels = impl_->self;
  hooks.registerEndAction([channels] {
    if (auto alive = channels.lock()) {
      (**alive).closeEvery(/*atTheEnd=*/true);
    }
  });
}

FileChannels::~FileChannels() {
  // The program's every end runs the end action first, so nothing is open
  // here in a normal run.  Should a channel still be open, its pending
  // output is stored as far as it can be; a destructor has no way to
  // report a failure.
  for (auto& channel : impl_->channels) {
    if (channel && channel->writer) {
      try {
        channel->writer->store();
      } catch (const BasicError&) {
      }
    }
  }
}

std::int16_t FileChannels::freeChannel() const {
  for (std::int16_t channel = 1; channel <= kLastChannel; ++channel)
    if (!impl_->channels[static_cast<std::size_t>(channel)]) return channel;
  throw BasicError(67);
}

void FileChannels::openForInput(std::string_view name, std::int16_t channel) {
  aboutFile(std::string(name), [&] {
    impl_->checkNewChannel(name, channel);
    startInput(impl_->sourceNames.resolve(name), channel);
  });
}

void FileChannels::openPathForInput(std::string_view path, std::int16_t channel) {
  aboutFile(std::string(path), [&] {
    if (!isChannelNumber(channel) || path.empty()) throw BasicError(52);
    if (impl_->find(channel)) throw BasicError(55);
    startInput(std::string(path), channel);
  });
}

void FileChannels::startInput(const std::string& path, std::int16_t channel) {
  // Opened without waiting, so that a named pipe or a device put in the
  // file's place is refused instead of waiting for a writer: only a
  // regular file is read (a directory is error 75, anything else 53).
  // A regular file reads the same with or without O_NONBLOCK.
  Disk& disk = impl_->disk;
  int fd = openFile(disk, AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) throw BasicError(inputOpenError(errno), errno);
  struct stat info;
  int refused = 0;
  int reason = 0;
  if (disk.fstat(fd, info) != 0) {
    refused = 75;
    reason = errno;
  } else if (S_ISDIR(info.st_mode)) {
    refused = 75;
    reason = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    refused = 53;
  }
  if (refused != 0) {
    disk.close(fd);
    throw BasicError(refused, reason);
  }
  auto& opened = impl_->channels[static_cast<std::size_t>(channel)];
  opened = std::make_unique<Channel>(disk, impl_->hooks, fd, path, identityOfStat(info), false);
  readers_[static_cast<std::size_t>(channel)] = opened->reader.get();
}

void FileChannels::openForOutput(std::string_view name, std::int16_t channel,
                                 LineEnd lineEnd) {
  aboutFile(shownOutputName(name), [&] { openNewOutput(name, channel, lineEnd); });
}

void FileChannels::openNewOutput(std::string_view name, std::int16_t channel, LineEnd lineEnd) {
  impl_->checkNewChannel(name, channel);
  const std::string path = impl_->names.resolve(name);
  // Opened without truncating first: the file is emptied only once it is
  // known not to be open on another channel.
  struct stat info;
  const int fd = openForWriting(impl_->disk, impl_->outputDir, path, 0, info);
  if (fd < 0) throw BasicError(outputOpenError(errno), errno);
  startOutput(fd, path, info, channel, lineEnd, 0);
}

void FileChannels::startOutput(int fd, const std::string& path, const struct stat& info,
                               std::int16_t channel, LineEnd lineEnd, std::int64_t keep, bool made) {
  Disk& disk = impl_->disk;
  int refused = 0;
  int reason = 0;
  if (!S_ISREG(info.st_mode)) {
    refused = 75;
  } else if (!made && impl_->isOpen(identityOfStat(info))) {
    refused = 55;
  } else if (info.st_size > keep && disk.ftruncate(fd, keep) != 0) {
    refused = 75;
    reason = errno;
  }
  if (refused != 0) {
    disk.close(fd);
    throw BasicError(refused, reason);
  }
  auto& opened = impl_->channels[static_cast<std::size_t>(channel)];
  try {
    impl_->names.added(path, DT_REG);
    opened = std::make_unique<Channel>(disk, impl_->hooks, fd, path, identityOfStat(info), true,
                                       lineEnd, std::move(impl_->spareBlock));
  } catch (const std::bad_alloc&) {
    // Memory ran out with the file open (or just made) but not yet in the
    // table: it is closed, and named at the end as a file left
    // incomplete, as it would be had it made the table.
    disk.close(fd);
    impl_->unfinishedAtEnd.push_back(path);
    throw;
  }
  writers_[static_cast<std::size_t>(channel)] = opened->writer.get();
}

bool FileChannels::openForOutputIf(
    std::string_view name, std::int16_t channel, LineEnd lineEnd, std::string_view head,
    const std::function<bool(const std::optional<FileFacts>&)>& mayReplace) {
  return aboutFile(shownOutputName(name),
                   [&] { return openOutputIf(name, channel, lineEnd, head, mayReplace); });
}

bool FileChannels::openOutputIf(
    std::string_view name, std::int16_t channel, LineEnd lineEnd, std::string_view head,
    const std::function<bool(const std::optional<FileFacts>&)>& mayReplace) {
  impl_->checkNewChannel(name, channel);
  DirectoryNames& names = impl_->names;
  Disk& disk = impl_->disk;
  std::optional<DirectoryNames::EntryType> type;
  const std::string path = names.resolve(name, type);
  // What stands at the name is opened first, as it is: without following
  // a link, without waiting on a pipe, without creating or cutting
  // anything.  Only the open descriptor is then looked at, so that the
  // file judged is the very file written, whatever is renamed or linked
  // at the name meanwhile.  A name that the reading of the directory does
  // not hold goes straight to the exclusive create.
  if (!names.holdsSnapshot() || type) {
    const int fd = openFile(disk, impl_->outputDir, path, kExistingFlags, 0);
    if (fd >= 0) return startOutputIf(fd, path, channel, lineEnd, head, mayReplace);
    // A file that cannot be opened for writing, whatever the reason (it
    // may only be read or appended to, it is immutable, a link, a
    // directory, a socket...), is left alone: the caller takes another
    // name.  Only a shortage of the process's or the system's own means
    // that would refuse any file is an error.
    if (errno != ENOENT) {
      if (isShortage(errno)) throw BasicError(outputOpenError(errno), errno);
      return false;
    }
  }
  if (!mayReplace(std::nullopt)) return false;
  struct stat info;
  const int fd = openForWriting(disk, impl_->outputDir, path, O_EXCL, info);
  if (fd < 0) {
    if (errno != EEXIST) throw BasicError(outputOpenError(errno), errno);
    // Made by someone else meanwhile: never replaced unseen.  Known from
    // now on, so that a later routine of the name opens it and looks.
    names.added(path, DT_UNKNOWN);
    return false;
  }
  startOutput(fd, path, info, channel, lineEnd, 0, true);
  return true;
}

bool FileChannels::startOutputIf(
    int fd, const std::string& path, std::int16_t channel, LineEnd lineEnd, std::string_view head,
    const std::function<bool(const std::optional<FileFacts>&)>& mayReplace) {
  Disk& disk = impl_->disk;
  struct stat info;
  if (disk.fstat(fd, info) != 0) {
    const int error = errno;
    disk.close(fd);
    throw BasicError(67, error);
  }
  FileFacts facts;
  facts.kind = S_ISREG(info.st_mode) ? FileFacts::Kind::Regular : FileFacts::Kind::Other;
  facts.name = path;
  facts.size = info.st_size;
  facts.links = static_cast<std::int64_t>(info.st_nlink);
  facts.identity = identityOfStat(info);
  facts.writable = true;
  if (facts.kind == FileFacts::Kind::Regular && info.st_size > 0 && !head.empty())
    facts.head = headOf(disk, fd, head.size());
  // A file open on another channel, or kept from output, is never
  // replaced: the caller takes another name.
  if (facts.kind != FileFacts::Kind::Regular || impl_->isOpen(facts.identity) || !mayReplace(facts)) {
    disk.close(fd);
    return false;
  }
  // Cut back to the head it begins with rather than emptied.  A file
  // that will not be cut is one that cannot be written as wanted: left.
  const std::int64_t keep = !head.empty() && facts.head == head ? static_cast<std::int64_t>(head.size()) : 0;
  if (info.st_size > keep) {
    if (disk.ftruncate(fd, keep) != 0) {
      disk.close(fd);
      return false;
    }
    info.st_size = keep;
  }
  startOutput(fd, path, info, channel, lineEnd, keep);
  return true;
}

void FileChannels::keepUnwritten(FileIdentity file) { impl_->keptUnwritten.push_back(file); }

void FileChannels::keepDirectorySnapshotForRun() { impl_->snapshotForRun = true; }

void FileChannels::snapshotDirectoryWhileOpen(std::int16_t channel) {
  if (!impl_->find(channel)) throw BasicError(52);
  if (impl_->snapshotForRun) {
    // Read once for the whole run: a reading for every source would read
    // the routine files of all the sources before it again.
    if (!impl_->names.holdsSnapshot()) impl_->names.snapshot();
    return;
  }
  if (impl_->names.snapshot()) impl_->snapshotChannel = channel;
}

void FileChannels::claimFileOf(std::int16_t channel, BasicError& error) const {
  if (const Channel* open = impl_->find(channel))
    error.claimFile(open->output ? shownOutputName(open->name) : open->name);
}

void FileChannels::refuseReading(std::int16_t channel) const {
  const Channel* open = impl_->find(channel);
  throw BasicError(open && open->output ? 54 : 52);
}

void FileChannels::refuseWriting(std::int16_t channel) const {
  const Channel* open = impl_->find(channel);
  throw BasicError(open && !open->output ? 54 : 52);
}

LineEnd FileChannels::lineEndOf(std::int16_t channel) const {
  if (LineReader* reader = readerOf(channel)) return reader->lineEnd();
  refuseReading(channel);
}

const std::string& FileChannels::nameOf(std::int16_t channel) const {
  if (const Channel* open = impl_->find(channel)) return open->name;
  throw BasicError(52);
}

FileIdentity FileChannels::identityOf(std::int16_t channel) const {
  if (const Channel* open = impl_->find(channel)) return open->identity;
  throw BasicError(52);
}

void FileChannels::closeChannel(std::int16_t channel) {
  Channel* const open = impl_->find(channel);
  if (!open) return;
  // The pending output is stored while the channel is still in the
  // table, and a store or a write before it that failed is kept with the
  // file's name, so that the end can name the file written only in part.
  int failure = 0;
  int reason = 0;
  if (open->writer) {
    try {
      open->writer->store();
    } catch (const BasicError& e) {
      failure = e.errorNumber();
      reason = e.systemError();
    }
    if (const int reason = open->writer->failure(); reason != 0) impl_->keepFailedStore(open->name, reason);
  }
  if (channel == impl_->snapshotChannel) {
    impl_->snapshotChannel = 0;
    impl_->names.forget();
  }
  readers_[static_cast<std::size_t>(channel)] = nullptr;
  writers_[static_cast<std::size_t>(channel)] = nullptr;
  std::unique_ptr<Channel> closing =
      std::move(impl_->channels[static_cast<std::size_t>(channel)]);
  if (closing->writer) impl_->spareBlock = closing->writer->giveBackBlock();
  // A file system may report a failed store only when the file is closed.
  const bool closed = impl_->disk.close(std::exchange(closing->fd, -1)) == 0 || errno == EINTR;
  if (!closed && closing->output) {
    const int closeError = errno;
    impl_->keepFailedStore(closing->name, closeError);
    if (failure == 0) {
      failure = 61;
      reason = closeError;
    }
  }
  if (failure != 0) {
    BasicError error(failure, reason);
    error.claimFile(closing->output ? shownOutputName(closing->name) : closing->name);
    throw error;
  }
}

void FileChannels::abandonAll() { closeEvery(/*atTheEnd=*/true); }

Disk& FileChannels::disk() const { return impl_->disk; }

void FileChannels::closeAll() {
  if (const int failure = closeEvery(/*atTheEnd=*/false); failure != 0) throw BasicError(failure);
}

int FileChannels::closeEvery(bool atTheEnd) {
  int failure = 0;
  for (std::int16_t channel = 1; channel <= kLastChannel; ++channel) {
    const Channel* open = impl_->find(channel);
    if (!open) continue;
    const std::string name = open->name;
    if (atTheEnd && open->output) impl_->unfinishedAtEnd.push_back(name);
    try {
      closeChannel(channel);
    } catch (const BasicError& e) {
      if (failure == 0) failure = e.errorNumber();
    }
  }
  return failure;
}

std::optional<std::int32_t> FileChannels::fileLength(std::string_view name) {
  checkFileName(name);
  if (name.empty()) return std::nullopt;
  const std::string path = impl_->sourceNames.resolve(name);
  struct stat info;
  if (impl_->disk.stat(path, info, true) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw BasicError(errno == ENOTDIR ? 76 : 75, errno);
  }
  if (S_ISDIR(info.st_mode)) throw BasicError(75, EISDIR);
  // A length past the 32-bit range is told as the largest one, never as
  // a wrapped (possibly zero or negative) number.
  constexpr auto kLongest = std::numeric_limits<std::int32_t>::max();
  return info.st_size > kLongest ? kLongest : static_cast<std::int32_t>(info.st_size);
}

std::optional<FileFacts> FileChannels::examine(std::string_view name, std::size_t headBytes) {
  checkFileName(name);
  if (name.empty() || impl_->outputDir == -1) return std::nullopt;
  const std::string path = impl_->names.resolve(name);
  Disk& disk = impl_->disk;
  struct stat info;
  if (disk.statAt(impl_->outputDir, path, info, false) != 0) {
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
  facts.writable = disk.mayWriteAt(impl_->outputDir, path) == 0;
  if (headBytes == 0 || info.st_size == 0) return facts;
  // Only the first bytes are read, whatever the file holds: a file with
  // no line end for megabytes costs no more than any other.
  const int fd = openFile(disk, impl_->outputDir, path,
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) return facts;
  struct stat opened;
  if (disk.fstat(fd, opened) == 0 && S_ISREG(opened.st_mode) && identityOfStat(opened) == facts.identity)
    facts.head = headOf(disk, fd, headBytes);
  disk.close(fd);
  return facts;
}

void FileChannels::setOutputDirectory(int dir, std::string path) {
  impl_->outputDir = dir;
  impl_->outputPath = std::move(path);
  impl_->names.moveTo(dir);
}

std::string FileChannels::shownOutputName(std::string_view name) const {
  const std::string& dir = impl_->outputPath;
  if (dir.empty()) return std::string(name);
  std::string shown = dir;
  if (!shown.ends_with('/')) shown += '/';
  shown += name;
  return shown;
}

bool FileChannels::writesIntoCurrentDirectory() const { return impl_->outputDir == AT_FDCWD; }

int FileChannels::failedEndStore() const { return impl_->failedEndStore; }
const std::string& FileChannels::failedEndStoreName() const { return impl_->failedEndStoreName; }
int FileChannels::failedEndStoreReason() const { return impl_->failedEndStoreReason; }
const std::vector<std::string>& FileChannels::unfinishedAtEnd() const { return impl_->unfinishedAtEnd; }

}  // namespace kestrin
