// FileChannels: numbered channels (1 to 255) for reading and writing text
// files line by line, plus the length of a named file and a look at what
// stands at a name.  Sources are read from the current directory; output
// goes into the current directory too, or into the output directory when
// one is set (kestrin -o DIR), reached by its descriptor.
//
// Line rules: CR LF, CR and LF each end a line, NUL bytes are dropped,
// byte 26 where a line would begin ends the text (see line_reader.h); lines are written with CR LF
// or, when asked, LF alone.  Bytes pass through unchanged.
// Every failure throws BasicError with the error number of its condition.
//
// Names are those of the current directory only (a "/" is refused with
// error 64) and are matched without regard to letter case: see
// file_names.h.  Two channels are on the same file when they reach the
// same device and inode, however the name was spelled.
//
// Output goes only into regular files of the current directory: opening
// for output never follows a symbolic link and never waits on a named
// pipe or a device (error 75 for anything but a regular file).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "basic/basic_error.h"
#include "files/disk.h"
#include "files/line_end.h"
#include "files/line_reader.h"
#include "files/line_writer.h"

namespace kestrin {

class ProgramHooks;

// Which file a name reaches: two names reach the same file when they
// give the same device and inode (hard links, or a name spelt in other
// letters).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What stands at a name of the current directory, seen without following
// a symbolic link and without opening anything that could block.
struct FileFacts {
  enum class Kind { Regular, SymbolicLink, Other };  // Other: a directory, a pipe, a device, a socket
  Kind kind = Kind::Other;
  // The name as it stands in the directory (its entry's letter case).
  std::string name;
  std::int64_t size = 0;
  // Its hard links: a file with more than one is someone else's too.
  std::int64_t links = 1;
  FileIdentity identity;
  // A regular file that this process may open for writing.
  bool writable = false;
  // The first bytes of a regular file (as many as asked for, fewer when
  // it is shorter); empty when it cannot be read.
  std::string head;
};

class FileChannels {
 public:
  // Registers with the program's hooks the end action that stores and
  // closes every channel still open; a long reading looks at them for a
  // pending end signal.  Every file operation goes to `disk`.
  explicit FileChannels(ProgramHooks& hooks, Disk& disk = systemDisk());
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  // The directory that every output operation (openForOutput,
  // openForOutputIf, examine) works in from now on: its descriptor, which
  // stays the caller's and must outlive the channels, and its path as the
  // user gave it, which only shownOutputName uses.  `dir` -1: a directory
  // that does not exist yet, where nothing stands at any name (for the
  // listing for scripts, which makes nothing).
  void setOutputDirectory(int dir, std::string path);
  // A name of the output directory as the user reaches it from the
  // current directory: DIR/NAME, or NAME alone without an output directory.
  std::string shownOutputName(std::string_view name) const;
  // True unless an output directory was set.
  bool writesIntoCurrentDirectory() const;
  // The disk every file operation goes to.
  Disk& disk() const;

  std::int16_t freeChannel() const;
  void openForInput(std::string_view name, std::int16_t channel);
  // openForInput for a file named exactly as given, a path included: no
  // name rule and no letter case applies.
  void openPathForInput(std::string_view path, std::int16_t channel);
  void openForOutput(std::string_view name, std::int16_t channel,
                     LineEnd lineEnd = LineEnd::CrLf);
  // openForOutput for a file that may be replaced only when `mayReplace`
  // says so of what stands at the name (nullopt: nothing stands there).
  // What stands there is opened first, without following a link,
  // waiting, creating or cutting anything, and judged on that descriptor
  // alone (fstat, and its first head.size() bytes read from it): the file
  // judged is the file written, whatever changes at the name meanwhile.
  // A new file is created exclusively.  False, with nothing made or
  // changed, when `mayReplace` says no, when the file there cannot be
  // opened for writing for any reason of its own (it may only be read or
  // appended to, it is immutable, a link, a directory...), when it is no
  // regular file or will not be cut back, and when a file appears at the
  // name between the reading of the directory and the create: the
  // caller takes another name.  The caller's first line must begin with
  // `head`: a file that begins with it is cut back to those bytes rather
  // than emptied, so that the file system need not write it out at once
  // when it is closed (ext4 does so for a file emptied and written again)
  // and a run cut short leaves a short file, never one half old and half
  // new.  Errors as for openForOutput where the name refuses every file
  // (the directory may not be written, no descriptor or room is left).
  bool openForOutputIf(std::string_view name, std::int16_t channel, LineEnd lineEnd,
                       std::string_view head,
                       const std::function<bool(const std::optional<FileFacts>&)>& mayReplace);
  // `file` is written by the program itself beside the channels (the
  // sound recording): no channel opens it for output.  openForOutput
  // refuses it as a file already open (error 55), openForOutputIf as
  // one that may not be replaced.
  void keepUnwritten(FileIdentity file);
  // Names resolve against one reading of the directory, kept current by
  // the channels' own files, for as long as `channel` stays open (an
  // extraction's source): see DirectoryNames.  Error 52 for a number that
  // is not open.
  void snapshotDirectoryWhileOpen(std::int16_t channel);
  // From now on the reading of the directory, once taken, serves every
  // later source too (a run of several sources, --each), kept current by
  // the channels' own files.
  void keepDirectorySnapshotForRun();
 private:
  // Runs `work` on `channel`; an error raised inside it is claimed for
  // the channel's file.
  template <class Work>
  decltype(auto) aboutFileOf(std::int16_t channel, Work&& work) const {
    try {
      return std::forward<Work>(work)();
    } catch (BasicError& e) {
      claimFileOf(channel, e);
      throw;
    }
  }

 public:
  // Reads the next line into `line` (its old contents replaced).  A
  // failure of a channel's file is claimed for that file's name.
  void readLine(std::int16_t channel, std::string& line) {
    if (LineReader* reader = readerOf(channel)) [[likely]]
      aboutFileOf(channel, [&] { reader->readLine(line); });
    else
      refuseReading(channel);
  }
  // The next line without a copy where it can be helped (see
  // LineReader::nextLine): valid until the channel is read again.
  std::string_view nextLine(std::int16_t channel, std::string& spill) {
    if (LineReader* reader = readerOf(channel)) [[likely]]
      return aboutFileOf(channel, [&] { return reader->nextLine(spill); });
    refuseReading(channel);
  }
  bool atEnd(std::int16_t channel) {
    if (LineReader* reader = readerOf(channel)) [[likely]]
      return aboutFileOf(channel, [&] { return reader->atEnd(); });
    refuseReading(channel);
  }
  void writeLine(std::int16_t channel, std::string_view text) {
    if (LineWriter* writer = writerOf(channel)) [[likely]]
      aboutFileOf(channel, [&] { writer->writeLine(text); });
    else
      refuseWriting(channel);
  }
  // The line end that an input channel's text was saved with, as far as
  // read (see LineReader::lineEnd).  Error 52 for a number that is not
  // open, 54 for an output channel.
  LineEnd lineEndOf(std::int16_t channel) const;
  // The name of an open channel's file as it stands in the directory
  // (the letter case of the directory's entry), and its identity.
  // Error 52 for a number that is not open.
  const std::string& nameOf(std::int16_t channel) const;
  FileIdentity identityOf(std::int16_t channel) const;
  // Stores the pending output, closes the file and frees the number, also
  // when the store fails (error 61 afterwards, the file kept as the
  // failed store).  The output is stored while the channel is still in
  // the table.
  void closeChannel(std::int16_t channel);
  // Closes every open channel; when a store failed, error 61 once all are
  // closed.
  void closeAll();
  // Closes every open channel of a piece of work that was given up (one
  // source of several): as the end action does, the output files found
  // open and a store that fails are kept for the end's last words.
  void abandonAll();
  // The length in bytes; std::nullopt when no file of that name exists.
  // Creates, opens and changes nothing.
  std::optional<std::int32_t> fileLength(std::string_view name);
  // What stands at `name` (letter case ignored as for every name), with
  // at most `headBytes` of its first bytes; std::nullopt when nothing
  // does.  Follows no link, opens no pipe or device, changes nothing.
  std::optional<FileFacts> examine(std::string_view name, std::size_t headBytes);

  // The first output file that could not be stored in full, at a close
  // or at the end of the program (where a failure can no longer be
  // trapped; the end action stores what can be stored): 61 (0: every
  // file stored), so that the end can name the file.  A write that
  // failed earlier, as the file was written, counts too.
  int failedEndStore() const;
  // The name of that file (empty: none), and the system's reason (an
  // errno value; 0 when unknown).
  const std::string& failedEndStoreName() const;
  int failedEndStoreReason() const;
  // The files that were still open for output when the end action ran:
  // written only in part, since every finished file is closed by the
  // procedure that wrote it.
  const std::vector<std::string>& unfinishedAtEnd() const;

 private:
  // Closes every open channel and returns the first failure's error
  // number (0: none).  At the end of the program it also keeps the output
  // files it found open and the first store that failed, for the end's
  // last words.
  int closeEvery(bool atTheEnd);
  // The reader or writer of each open channel by its number (index 0 and
  // closed channels hold none), so that a line costs one array index and
  // no search.  They belong to the channels in impl_.
  LineReader* readerOf(std::int16_t channel) const {
    return static_cast<std::uint16_t>(channel) < readers_.size() ? readers_[static_cast<std::uint16_t>(channel)] : nullptr;
  }
  LineWriter* writerOf(std::int16_t channel) const {
    return static_cast<std::uint16_t>(channel) < writers_.size() ? writers_[static_cast<std::uint16_t>(channel)] : nullptr;
  }
  // The error for reading or writing a channel that has no reader or no
  // writer: 52 for a number that is not open, 54 for the other direction.
  [[noreturn]] void refuseReading(std::int16_t channel) const;
  // Claims `error` for the file of `channel` (when it is open), under the
  // name the user knows it by.
  void claimFileOf(std::int16_t channel, BasicError& error) const;
  // openForOutput and openForOutputIf, their errors not yet claimed.
  void openNewOutput(std::string_view name, std::int16_t channel, LineEnd lineEnd);
  bool openOutputIf(std::string_view name, std::int16_t channel, LineEnd lineEnd,
                    std::string_view head,
                    const std::function<bool(const std::optional<FileFacts>&)>& mayReplace);
  [[noreturn]] void refuseWriting(std::int16_t channel) const;
  // Opens the source `path` for input on `channel`: only a regular file
  // is read.
  void startInput(const std::string& path, std::int16_t channel);
  // The last steps of opening for output, on the open descriptor `fd` of
  // `path` whose fstat gave `info`: refused (the descriptor closed) when
  // the file is no regular file or open on another channel, else cut back
  // to `keep` bytes and made the output channel `channel`.  `made`: the
  // file was just created, exclusively, so no channel can have it open.
  // openForOutputIf's judgement of the file open on `fd` (of `path`),
  // and its start as the output channel `channel` when it may be
  // replaced; false, the descriptor closed, when not.
  bool startOutputIf(int fd, const std::string& path, std::int16_t channel, LineEnd lineEnd,
                     std::string_view head,
                     const std::function<bool(const std::optional<FileFacts>&)>& mayReplace);
  void startOutput(int fd, const std::string& path, const struct stat& info, std::int16_t channel,
                   LineEnd lineEnd, std::int64_t keep, bool made = false);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::array<LineReader*, 256> readers_{};
  std::array<LineWriter*, 256> writers_{};
};

}  // namespace kestrin
