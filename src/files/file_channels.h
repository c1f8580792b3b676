// FileChannels: numbered channels (1 to 255) for reading and writing text
// files line by line.  The channels keep the table of open files, read
// and write their lines, close them, and keep the end's bookkeeping (the
// files left open, the store that failed); every open is made by a
// Folder, the sources' (the current directory) or the output's (the
// current directory too, or the directory of -o), which gives back what
// it opened.
//
// Line rules: CR LF, CR and LF each end a line, NUL bytes are dropped,
// byte 26 where a line would begin ends the text (see line_reader.h);
// lines are written with CR LF or, when asked, LF alone.  Bytes pass
// through unchanged.  Every failure throws BasicError with the error
// number of its condition, claimed for the file's name as the user
// knows it (DIR/NAME for a file of the directory of -o).
//
// Names are those of a folder, never paths (a "/" is refused with error
// 64, but for a source named exactly as given), and are matched without
// regard to letter case: see file_names.h.  Two channels are on the same
// file when they reach the same device and inode, however the name was
// spelled.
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
#include "files/folder.h"
#include "files/line_end.h"
#include "files/line_reader.h"
#include "files/line_writer.h"
#include "files/text_encoding.h"

namespace kestrin {

class ProgramHooks;

// The file a channel was opened on, as each open gives it back: its name
// as it stands in the directory (the letter case of the directory's
// entry, or the path as given), valid while the channel is open, and its
// identity.
struct ChannelFile {
  std::string_view name;
  FileIdentity identity;
  // A source's canonical path (realpath), which the routine files made
  // from it record; empty for an output file, or when it could not be
  // found.
  std::string_view canonicalPath;
  // How its text is saved: for an input, what its first bytes say (see
  // text_encoding.h); for an output, what it was opened with.
  TextEncoding encoding = TextEncoding::kBytes;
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

  // The folder every output operation works in from now on (the
  // directory of -o), which must outlive the channels; until then the
  // sources' folder, the current directory.
  void setOutputFolder(Folder& folder);
  // The current directory, where sources are opened, their names looked
  // up afresh each time.
  Folder& sources() const;
  // Where routine files go: the current directory, or the folder set.
  Folder& output() const;

  std::int16_t freeChannel() const;
  // The opens, through the sources' or the output's folder: each gives
  // back the file it opened.
  ChannelFile openForInput(std::string_view name, std::int16_t channel);
  // openForInput for a file named exactly as given, a path included: no
  // name rule and no letter case applies.
  ChannelFile openPathForInput(std::string_view path, std::int16_t channel);
  ChannelFile openForOutput(std::string_view name, std::int16_t channel,
                            LineEnd lineEnd = LineEnd::CrLf);
  // openForOutput for a file that may be replaced only when `mayReplace`
  // says so of what stands at the name (nullopt: nothing stands there),
  // through the output folder's guarded open (Folder::openToReplace): a
  // file open on a channel or kept unwritten is never replaced.
  // std::nullopt, with nothing made or changed, when the file there may
  // not be replaced: the caller takes another name.  The caller's first
  // line must begin with `head`, as the file has it (its byte order mark
  // and encoding included).  The file written keeps `record`, where its
  // file system keeps records.  A file of a UTF-16 `encoding` begins with
  // its byte order mark, and every line and byte written to it is the
  // program's UTF-8 written in that encoding (see text_encoding.h).
  std::optional<ChannelFile> openForOutputIf(std::string_view name, std::int16_t channel,
                                             LineEnd lineEnd, std::string_view head,
                                             const Provenance& record,
                                             const Folder::MayReplace& mayReplace,
                                             TextEncoding encoding = TextEncoding::kBytes);
  // `file` is written by the program itself beside the channels (the
  // sound recording): no channel opens it for output.  openForOutput
  // refuses it as a file already open (error 55), openForOutputIf as
  // one that may not be replaced.
  void keepUnwritten(FileIdentity file);
  // The output folder's names resolve against one reading of the
  // directory, kept current by the channels' own files, for as long as
  // `channel` stays open (an extraction's source): see
  // Folder::takeSnapshot; only the names of `shape` are kept (those
  // that the channels will ask for: other names are looked up as they
  // come).  Error 52 for a number that is not open.
  void snapshotDirectoryWhileOpen(std::int16_t channel, NameShape shape = {});
  // From now on the reading of the directory, once taken, serves every
  // later source too (a run of several sources, --each), kept current by
  // the channels' own files.
  void keepDirectorySnapshotForRun();

  // Holds the output folder for this process alone (Folder::hold) until
  // releaseOutputDirectory, waiting while another run holds it, so that
  // one extraction's routine files are judged and written whole before
  // another run's are; a pending end signal ends the wait.  A folder that
  // cannot be held is written as before.  Every extraction holds it so;
  // the listing for scripts, which writes nothing, never does.  Should
  // descriptors run out while it is held, the current directory's hold
  // gives its own back and the run goes on unheld.  `waiting`, when
  // given, is called once before a wait for another run's hold.
  void holdOutputDirectory(const std::function<void()>& waiting = {});
  void releaseOutputDirectory();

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
  // Writes `line`, the line that nextLine gave last on the input channel
  // `from`, to the output channel `channel`: straight from the input's
  // block where it stands there as it is to be written (its line end the
  // output's, no NUL dropped from it), else as writeLine does.
  void copyLine(std::int16_t channel, std::int16_t from, std::string_view line) {
    LineWriter* writer = writerOf(channel);
    LineReader* reader = readerOf(from);
    if (writer != nullptr && reader != nullptr) [[likely]] {
      if (const std::size_t bytes = reader->bytesInBlock(line, writer->lineEnd())) [[likely]] {
        aboutFileOf(channel, [&] { writer->writeFromBlock(*reader, line.data(), bytes); });
        return;
      }
    }
    writeLine(channel, line);
  }
  // The lines next on the input channel `from` that do not hold
  // `refused` and for which `plain` holds, as far as they stand in its
  // block as they are (see LineReader::nextPlainLines), copied to the
  // output channel `channel` straight from there, as copyLine would copy
  // each; 0 for `channel` passes them over.  How many lines were taken:
  // when none was, the next line is to be read with nextLine.  Never for
  // a channel whose writer would change the lines (another line end,
  // UTF-16).
  template <class Plain>
  std::size_t takePlainLines(std::int16_t channel, std::int16_t from, char refused, Plain&& plain) {
    LineReader* reader = readerOf(from);
    if (reader == nullptr) return 0;
    std::size_t count = 0;
    if (channel == 0) {
      reader->nextPlainLines(refused, plain, &count);
      return count;
    }
    LineWriter* writer = writerOf(channel);
    if (writer == nullptr || writer->lineEnd() != reader->lineEnd()) return 0;
    const std::string_view lines = reader->nextPlainLines(refused, plain, &count);
    if (count != 0)
      aboutFileOf(channel, [&] { writer->writeFromBlock(*reader, lines.data(), lines.size()); });
    return count;
  }
  void writeLine(std::int16_t channel, std::string_view text) {
    if (LineWriter* writer = writerOf(channel)) [[likely]]
      aboutFileOf(channel, [&] { writer->writeLine(text); });
    else
      writeEncoded(channel, text, true);
  }
  // Writes `bytes` to an output channel as they are, no line end added
  // (see LineWriter::writeBytes).
  void writeBytes(std::int16_t channel, std::string_view bytes) {
    if (LineWriter* writer = writerOf(channel)) [[likely]]
      aboutFileOf(channel, [&] { writer->writeBytes(bytes); });
    else
      writeEncoded(channel, bytes, false);
  }
  // The next bytes of an input channel's file as they stand, no line
  // rule applied (NUL bytes, line ends and byte 26 kept): up to
  // `capacity` of them into `into`, how many (0 at the end of the file).
  // A UTF-16 file's bytes come as the program's UTF-8, without their
  // byte order mark.  Only for a channel whose lines are not read.  A
  // pending end signal is looked at first.  Error 57 when the file cannot
  // be read on.
  std::size_t readBytes(std::int16_t channel, char* into, std::size_t capacity);
  // The bytes of an input channel's file from `offset` on, as readBytes
  // gives them, read again where they stand (pread): the reading of the
  // channel goes on where it was.  Fewer than `capacity` only at the end
  // of the file.  The file's own bytes: for a UTF-16 file, not those of
  // readBytes.
  std::size_t readBytesAt(std::int16_t channel, char* into, std::size_t capacity, std::uint64_t offset);
  // How an open channel's text is saved (see ChannelFile::encoding);
  // bytes for a number that is not open.
  TextEncoding encodingOf(std::int16_t channel) const;
  // The line end that an input channel's text was saved with, as far as
  // read (see LineReader::lineEnd).  Error 52 for a number that is not
  // open, 54 for an output channel.
  LineEnd lineEndOf(std::int16_t channel) const;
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
  // no search.  They belong to the channels in impl_.  A channel that
  // writes UTF-16 has no writer here: its lines take the way of
  // writeEncoded, and a plain text's pay nothing for it.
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
  // Makes `opened` the channel `channel`, reading or (`output`) writing.
  ChannelFile startChannel(const OpenedFile& opened, std::int16_t channel, bool output,
                           LineEnd lineEnd = LineEnd::CrLf,
                           TextEncoding encoding = TextEncoding::kBytes);
  [[noreturn]] void refuseWriting(std::int16_t channel) const;
  // writeLine (`line`: with its line end) and writeBytes for a channel
  // without a writer of its own bytes: one that writes UTF-16, else the
  // error of refuseWriting.
  void writeEncoded(std::int16_t channel, std::string_view text, bool line);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::array<LineReader*, 256> readers_{};
  std::array<LineWriter*, 256> writers_{};
};

}  // namespace kestrin
