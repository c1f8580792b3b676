// LineWriter: the output side of a channel.  Each line is its bytes
// followed by the channel's line end (CR LF, or LF alone); lines gather in a large block that goes to the file
// with one write(2) when it is full and when the channel is stored, so
// writing costs no system call per line.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "files/disk.h"
#include "files/line_end.h"

namespace kestrin {

class LineWriter {
 public:
  static constexpr std::size_t kDefaultBlock = 256 * 1024;

  // Writes to the open file descriptor `fd` of `disk`, which stays the
  // caller's.
  LineWriter(Disk& disk, int fd, LineEnd lineEnd = LineEnd::CrLf,
             std::size_t blockSize = kDefaultBlock);
  // The same with a block of kDefaultBlock bytes that an earlier writer
  // gave back (a new one when `block` is empty): a run that writes
  // thousands of short files in a row then allocates its block once.
  LineWriter(Disk& disk, int fd, LineEnd lineEnd, std::unique_ptr<char[]> block);
  // The block, for the next writer; this writer is done with (whatever
  // was not stored is dropped).
  std::unique_ptr<char[]> giveBackBlock() {
    used_ = 0;
    return std::move(block_);
  }

  // Error 61 when the bytes that had to go to the file could not all be
  // stored.
  void writeLine(std::string_view text) {
    // The usual line: it fits the block, and goes there with its line
    // end.  Both bytes of the end are copied; only the end's own length
    // counts, so LF alone costs no branch.
    if (text.size() + 2 <= blockSize_ - used_) [[likely]] {
      char* to = block_.get() + used_;
      if (!text.empty()) std::memcpy(to, text.data(), text.size());
      std::memcpy(to + text.size(), lineEnd_, 2);
      used_ += text.size() + lineEndLength_;
      return;
    }
    writeLineAcross(text);
  }
  // Stores everything still pending; error 61 when it cannot all be
  // stored (what could not be stored is dropped, so a second store does
  // not repeat the failure for the same bytes).
  void store();
  // The errno of the first write that failed (0: none did): the file
  // holds only part of what was written to it.
  int failure() const { return failure_; }

 private:
  // writeLine for a line that does not fit the rest of the block.
  void writeLineAcross(std::string_view text);
  void writeAll(const char* from, std::size_t count);

  Disk& disk_;
  int fd_;
  char lineEnd_[2];
  std::size_t lineEndLength_;
  std::size_t blockSize_;
  // Left uninitialised: a channel touches only as much of it as it uses.
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  int failure_ = 0;
};

}  // namespace kestrin
