// FileChannels: numbered channels (1 to 255) for reading and writing text
// files line by line in the current directory, plus deleting a file, the
// length of a named file and running one command through /bin/sh.
//
// Line rules: CR ends a line (an LF right behind it is taken along), LF
// elsewhere is part of the line, NUL bytes are dropped, byte 26 ends the
// text; lines are written with CR LF.  Bytes pass through unchanged.
// Every failure throws BasicError with the error number of its condition.
//
// Names are those of the current directory only (a "/" is refused with
// error 64) and are matched without regard to letter case: see
// file_names.h.  Two channels are on the same file when they reach the
// same device and inode, however the name was spelled.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_reader.h"
#include "files/line_writer.h"

namespace kestrin {

class Console;

class FileChannels {
 public:
  // Registers with the console the end action that stores and closes
  // every channel still open.
  explicit FileChannels(Console& console);
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  std::int16_t freeChannel() const;
  void openForInput(std::string_view name, std::int16_t channel);
  void openForOutput(std::string_view name, std::int16_t channel);
  // Reads the next line into `line` (its old contents replaced).
  void readLine(std::int16_t channel, std::string& line) {
    if (LineReader* reader = readerOf(channel)) [[likely]]
      reader->readLine(line);
    else
      refuseReading(channel);
  }
  std::string readLine(std::int16_t channel);
  bool atEnd(std::int16_t channel) {
    if (LineReader* reader = readerOf(channel)) [[likely]] return reader->atEnd();
    refuseReading(channel);
  }
  void writeLine(std::int16_t channel, std::string_view text) {
    if (LineWriter* writer = writerOf(channel)) [[likely]]
      writer->writeLine(text);
    else
      refuseWriting(channel);
  }
  // Stores the pending output, closes the file and frees the number, also
  // when the store fails (error 61 afterwards).
  void closeChannel(std::int16_t channel);
  // Closes every open channel; when a store failed, error 61 once all are
  // closed.
  void closeAll();
  void deleteFile(std::string_view name);
  // The length in bytes; std::nullopt when no file of that name exists.
  // Creates, opens and changes nothing.
  std::optional<std::int32_t> fileLength(std::string_view name);
  void runShellCommand(std::string_view command);

  // The end action closes the channels at the end of the program, where a
  // failure can no longer be trapped: it stores what can be stored and
  // keeps the number of a failed store here (0: every channel stored), so
  // that the end can still report it.
  int failedEndStore() const;
  // The name of the file whose end store failed (empty: none), and the
  // system's reason (an errno value; 0 when unknown).
  const std::string& failedEndStoreName() const;
  int failedEndStoreReason() const;
  // The files that were still open for output when the end action ran:
  // written only in part, since every finished file is closed by the
  // procedure that wrote it.
  const std::vector<std::string>& unfinishedAtEnd() const;

 private:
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
  [[noreturn]] void refuseWriting(std::int16_t channel) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::array<LineReader*, 256> readers_{};
  std::array<LineWriter*, 256> writers_{};
};

}  // namespace kestrin
