#include "files/file_channels.h"

#include <dirent.h>  // DT_REG, DT_UNKNOWN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "basic/basic_error.h"
#include "basic/program_hooks.h"
#include "files/file_names.h"
#include "files/line_reader.h"
#include "files/line_writer.h"
#include "files/mapped_file.h"

namespace kestrin {

namespace {

constexpr int kLastChannel = 255;

// The bytes of an input channel, read from its file descriptor.
class FileSource : public ByteSource {
 public:
  FileSource(Disk& disk, int fd, ProgramHooks& hooks, const std::string& name)
      : disk_(disk), fd_(fd), hooks_(hooks), name_(name) {}
  // Maps the file's first `size` bytes, for the reader to take them from
  // there; the file is read by read() when the system maps nothing.
  void map(std::size_t size) { mapped_.emplace(disk_, fd_, size); }
  std::span<const char> wholeText() override { return mapped_ ? mapped_->text() : std::span<const char>(); }
  void nextWindow(std::size_t at, std::size_t size) override {
    hooks_.checkEndSignal();
    checkWholeText(size == 0);
    mapped_->prepare(at, size);
  }
  void checkWholeText(bool thorough) override {
    if (!mapped_ || !(thorough ? mapped_->shrunk() : mapped_->cutShort())) return;
    // Error 57 as for a failed read: the file was cut short while it was
    // read, and the bytes past its new end are no longer its text.  The
    // source's own error, also where a routine file's writing finds it.
    BasicError error(57);
    error.claimFile(name_);
    throw error;
  }
  // True when the mapped file was cut short while read.
  bool mappedCutShort() { return mapped_ && mapped_->shrunk(); }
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
  // Up to `capacity` bytes from `offset` on, fewer only at the end.
  std::size_t readAt(char* into, std::size_t capacity, std::uint64_t offset) {
    hooks_.checkEndSignal();
    std::size_t got = 0;
    while (got < capacity) {
      const ssize_t now = disk_.pread(fd_, into + got, capacity - got, static_cast<off_t>(offset + got));
      if (now == 0) break;
      if (now > 0) {
        got += static_cast<std::size_t>(now);
        continue;
      }
      if (errno == EINTR) continue;
      throw BasicError(57, errno);
    }
    return got;
  }

 private:
  Disk& disk_;
  int fd_;
  ProgramHooks& hooks_;
  const std::string& name_;
  std::optional<MappedFile> mapped_;
};

// Sources of this length and more are mapped.  A shorter one is read
// into a block of its own size, taken from the heap, in one read(): a
// mapping costs more system calls than that saves.  From here on the
// block would be a mapping of its own (the C library maps blocks this
// large) and its bytes a copy: 256 KB mapped ran in 0.84 x the time read,
// 64 KB in 0.95 x (a whole run, medians of 40).
constexpr std::int64_t kMapFrom = 128 * 1024;

// One open channel.  It owns its file descriptor; the reader or the
// writer works on it.
struct Channel {
  // `size`: the file's length when it was opened (an input's block fits
  // it, when it is short).
  Channel(Disk& onDisk, ProgramHooks& hooks, int descriptor, const std::string& fileName, FileIdentity id,
          bool forOutput, LineEnd lineEnd = LineEnd::CrLf, std::unique_ptr<char[]> block = nullptr,
          std::int64_t size = -1, TextEncoding textEncoding = TextEncoding::kBytes)
      : disk(onDisk), fd(descriptor), name(fileName), identity(id), output(forOutput),
        encoding(textEncoding), source(onDisk, descriptor, hooks, name) {
    if (output) {
      writer = std::make_unique<LineWriter>(disk, fd, lineEnd, std::move(block));
      if (isUtf16(encoding)) {
        encoder.emplace(encoding);
        // The mark first, as the file's own text says it.
        writer->writeBytes(byteOrderMark(encoding));
      }
    } else {
      if (isUtf16(encoding)) {
        decoded = std::make_unique<Utf16Source>(source, encoding);
      } else if (size >= kMapFrom && static_cast<std::uint64_t>(size) <= std::numeric_limits<std::size_t>::max()) {
        source.map(static_cast<std::size_t>(size));
      }
      reader = std::make_unique<LineReader>(text(), LineReader::blockFor(size));
    }
  }
  // The bytes the program reads: the file's, or the UTF-8 of its UTF-16.
  ByteSource& text() { return decoded ? static_cast<ByteSource&>(*decoded) : source; }
  ~Channel() {
    if (fd >= 0) disk.close(fd);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  Disk& disk;
  int fd;
  std::string name;
  // An input's canonical path, which the routine files made from it
  // record.
  std::string canonicalPath;
  FileIdentity identity;
  bool output;
  TextEncoding encoding;
  FileSource source;
  std::unique_ptr<Utf16Source> decoded;
  std::unique_ptr<LineReader> reader;
  std::unique_ptr<LineWriter> writer;
  // A UTF-16 output's: the program's UTF-8 into its encoding, and the
  // bytes of one line or piece as they go to the writer.
  std::optional<Utf16Encoder> encoder;
  std::string encoded;
};

// The encoding that the first bytes of the file open on `fd` declare,
// read where they stand (the reading's place in the file moves not).
// Error 57 when they cannot be read, as for any reading of the file.
TextEncoding encodingOfFile(Disk& disk, int fd) {
  char first[2];
  ssize_t got;
  while ((got = disk.pread(fd, first, sizeof first, 0)) < 0 && errno == EINTR) {
  }
  if (got < 0) throw BasicError(57, errno);
  return got == sizeof first ? encodingOfMark({first, sizeof first}) : TextEncoding::kBytes;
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

// Runs the open `work`; should it find no descriptor left (error 67 for
// EMFILE) while `folder` holds the current directory by a descriptor of
// its own, that descriptor is given back and the open made once more.
template <class Work>
decltype(auto) withDescriptorOfTheHold(Folder& folder, Work&& work) {
  try {
    return work();
  } catch (const BasicError& e) {
    if (e.errorNumber() != 67 || e.systemError() != EMFILE || !folder.giveBackHold()) throw;
  }
  return work();
}

}  // namespace

struct FileChannels::Impl {
  Impl(Disk& onDisk, ProgramHooks& onHooks)
      : disk(onDisk), hooks(onHooks), sources(onDisk), currentOutput(onDisk), output(&currentOutput) {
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
  // The current directory, where sources are opened, and the folder
  // that routine files go into: the current directory too unless -o gave
  // another.  Two folders even then, since only the output's names hold
  // the snapshot: a source is looked up afresh each time.
  Folder sources;
  Folder currentOutput;
  Folder* output;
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

ChannelFile FileChannels::openForInput(std::string_view name, std::int16_t channel) {
  return aboutFile(std::string(name), [&] {
    impl_->checkNewChannel(name, channel);
    return startChannel(withDescriptorOfTheHold(output(), [&] { return impl_->sources.openToRead(name); }),
                        channel, false);
  });
}

ChannelFile FileChannels::openPathForInput(std::string_view path, std::int16_t channel) {
  return aboutFile(std::string(path), [&] {
    if (!isChannelNumber(channel) || path.empty()) throw BasicError(52);
    if (impl_->find(channel)) throw BasicError(55);
    return startChannel(withDescriptorOfTheHold(output(), [&] { return impl_->sources.openPathToRead(path); }),
                        channel, false);
  });
}

ChannelFile FileChannels::openForOutput(std::string_view name, std::int16_t channel,
                                        LineEnd lineEnd) {
  return aboutFile(output().shown(name), [&] {
    impl_->checkNewChannel(name, channel);
    Impl& impl = *impl_;
    return startChannel(output().openToWrite(name, [&impl](const FileIdentity& file) { return impl.isOpen(file); }),
                 channel, true, lineEnd);
  });
}

std::optional<ChannelFile> FileChannels::openForOutputIf(std::string_view name, std::int16_t channel,
                                                          LineEnd lineEnd, std::string_view head,
                                                          const Provenance& record,
                                                          const Folder::MayReplace& mayReplace,
                                                          TextEncoding encoding) {
  return aboutFile(output().shown(name), [&]() -> std::optional<ChannelFile> {
    impl_->checkNewChannel(name, channel);
    Impl& impl = *impl_;
    std::optional<OpenedFile> opened = withDescriptorOfTheHold(output(), [&] {
      return output().openToReplace(
          name, head, record, [&impl](const FileIdentity& file) { return impl.isOpen(file); }, mayReplace);
    });
    if (!opened) return std::nullopt;
    return startChannel(*opened, channel, true, lineEnd, encoding);
  });
}

ChannelFile FileChannels::startChannel(const OpenedFile& opened, std::int16_t channel, bool output,
                                       LineEnd lineEnd, TextEncoding encoding) {
  auto& slot = impl_->channels[static_cast<std::size_t>(channel)];
  // A source's encoding is what its own first bytes say.
  if (!output) {
    try {
      encoding = encodingOfFile(impl_->disk, opened.fd);
    } catch (const BasicError&) {
      impl_->disk.close(opened.fd);
      throw;
    }
  }
  try {
    if (output) this->output().noteWritten(opened);
    slot = std::make_unique<Channel>(impl_->disk, impl_->hooks, opened.fd, opened.name, opened.identity,
                                     output, lineEnd, output ? std::move(impl_->spareBlock) : nullptr,
                                     opened.size, encoding);
    // The sources are opened in the current directory.
    if (!output) slot->canonicalPath = impl_->disk.canonicalPath(opened.fd, slot->name);
  } catch (const std::bad_alloc&) {
    // Memory ran out with the file open (or just made) but not yet in the
    // table: it is closed, and an output file is named at the end as a
    // file left incomplete, as it would be had it made the table.
    impl_->disk.close(opened.fd);
    if (output) impl_->unfinishedAtEnd.push_back(opened.name);
    throw;
  }
  if (output) {
    if (!slot->encoder) writers_[static_cast<std::size_t>(channel)] = slot->writer.get();
  } else {
    readers_[static_cast<std::size_t>(channel)] = slot->reader.get();
  }
  return ChannelFile{slot->name, slot->identity, slot->canonicalPath, slot->encoding};
}

void FileChannels::writeEncoded(std::int16_t channel, std::string_view text, bool line) {
  Channel* const open = impl_->find(channel);
  if (open == nullptr || !open->encoder) refuseWriting(channel);
  aboutFileOf(channel, [&] {
    std::string& encoded = open->encoded;
    encoded.clear();
    open->encoder->encode(text, encoded);
    if (line) open->encoder->encode(open->writer->lineEnd() == LineEnd::Lf ? "\n" : "\r\n", encoded);
    open->writer->writeBytes(encoded);
  });
}

TextEncoding FileChannels::encodingOf(std::int16_t channel) const {
  const Channel* open = impl_->find(channel);
  return open != nullptr ? open->encoding : TextEncoding::kBytes;
}

std::size_t FileChannels::readBytes(std::int16_t channel, char* into, std::size_t capacity) {
  if (!readerOf(channel)) refuseReading(channel);
  Channel& open = *impl_->find(channel);
  return aboutFileOf(channel, [&] { return open.text().read(into, capacity); });
}

std::size_t FileChannels::readBytesAt(std::int16_t channel, char* into, std::size_t capacity,
                                      std::uint64_t offset) {
  if (!readerOf(channel)) refuseReading(channel);
  Channel& open = *impl_->find(channel);
  return aboutFileOf(channel, [&] { return open.source.readAt(into, capacity, offset); });
}

void FileChannels::keepUnwritten(FileIdentity file) { impl_->keptUnwritten.push_back(file); }

void FileChannels::keepDirectorySnapshotForRun() { impl_->snapshotForRun = true; }

void FileChannels::snapshotDirectoryWhileOpen(std::int16_t channel, NameShape shape) {
  if (!impl_->find(channel)) throw BasicError(52);
  Folder& folder = output();
  // The reading needs a descriptor of its own.
  const auto snapshot = [&folder, shape] {
    return withDescriptorOfTheHold(folder, [&folder, shape] { return folder.takeSnapshot(shape); });
  };
  if (impl_->snapshotForRun) {
    // Read once for the whole run: a reading for every source would read
    // the routine files of all the sources before it again.
    if (!folder.holdsSnapshot()) snapshot();
    return;
  }
  if (snapshot()) impl_->snapshotChannel = channel;
}

void FileChannels::claimFileOf(std::int16_t channel, BasicError& error) const {
  if (const Channel* open = impl_->find(channel))
    error.claimFile(open->output ? output().shown(open->name) : open->name);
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

void FileChannels::holdOutputDirectory(const std::function<void()>& waiting) {
  // An ending signal ends the wait; any other goes on waiting.
  ProgramHooks& hooks = impl_->hooks;
  output().hold([&hooks] { hooks.checkEndSignal(); }, waiting);
}

void FileChannels::releaseOutputDirectory() { output().letGo(); }

void FileChannels::closeChannel(std::int16_t channel) {
  Channel* const open = impl_->find(channel);
  if (!open) return;
  // The pending output is stored while the channel is still in the
  // table, and a store or a write before it that failed is kept with the
  // file's name, so that the end can name the file written only in part.
  int failure = 0;
  int reason = 0;
  // The file that an error names, when it names another than this
  // channel's (a routine file's store that found its source cut short).
  std::string claimed;
  if (open->writer) {
    try {
      if (open->encoder) {
        // A character cut short at the end (no text of the program ends
        // in one) is written too.
        open->encoded.clear();
        open->encoder->finish(open->encoded);
        open->writer->writeBytes(open->encoded);
      }
      open->writer->store();
    } catch (const BasicError& e) {
      failure = e.errorNumber();
      reason = e.systemError();
      claimed = e.fileName();
    }
    if (const int reason = open->writer->failure(); reason != 0) impl_->keepFailedStore(open->name, reason);
  }
  if (channel == impl_->snapshotChannel) {
    impl_->snapshotChannel = 0;
    output().forgetSnapshot();
  }
  readers_[static_cast<std::size_t>(channel)] = nullptr;
  writers_[static_cast<std::size_t>(channel)] = nullptr;
  std::unique_ptr<Channel> closing =
      std::move(impl_->channels[static_cast<std::size_t>(channel)]);
  if (closing->writer) impl_->spareBlock = closing->writer->giveBackBlock();
  // A mapped source cut short after the last look at it: what was
  // written from it may hold zeros in place of its text.  (The reader
  // goes first: a writer that holds bytes of it writes them now.)
  closing->reader.reset();
  if (!closing->output && failure == 0 && closing->source.mappedCutShort()) failure = 57;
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
    if (!claimed.empty()) error.claimFile(claimed);
    error.claimFile(closing->output ? output().shown(closing->name) : closing->name);
    throw error;
  }
}

void FileChannels::abandonAll() {
  closeEvery(/*atTheEnd=*/true);
  releaseOutputDirectory();
}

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

void FileChannels::setOutputFolder(Folder& folder) {
  output().forgetSnapshot();
  impl_->output = &folder;
}

Folder& FileChannels::sources() const { return impl_->sources; }
Folder& FileChannels::output() const { return *impl_->output; }

int FileChannels::failedEndStore() const { return impl_->failedEndStore; }
const std::string& FileChannels::failedEndStoreName() const { return impl_->failedEndStoreName; }
int FileChannels::failedEndStoreReason() const { return impl_->failedEndStoreReason; }
const std::vector<std::string>& FileChannels::unfinishedAtEnd() const { return impl_->unfinishedAtEnd; }

}  // namespace kestrin
