// LineWriter: the output side of a channel.  Each line is its bytes
// followed by the channel's line end (CR LF, or LF alone); lines gather in
// a large block that goes to the file with one write(2) when it is full
// and when the channel is stored, so writing costs no system call per
// line.  Lines that stand in a reader's block just as they are to be
// written (a routine's body, copied from its source) are not copied at
// all: the writer keeps where they stand, and the file gets them from the
// reader's block with the writer's own lines around them in one
// writev(2), when the channel is stored or before the reader fills its
// block again.
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "files/disk.h"
#include "files/line_end.h"
#include "files/line_reader.h"

namespace kestrin {

class LineWriter final : public BlockWatcher {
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
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  // The block, for the next writer; this writer is done with (whatever
  // was not stored is dropped).
  std::unique_ptr<char[]> giveBackBlock();

  LineEnd lineEnd() const { return lineEndLength_ == 1 ? LineEnd::Lf : LineEnd::CrLf; }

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
  // Lines that stand in `reader`'s block, `count` bytes from `from`,
  // line ends included, just as writeLine would write them (see
  // LineReader::bytesInBlock): they go to the file from there, in order
  // with the lines around them.
  void writeFromBlock(LineReader& reader, const char* from, std::size_t count) {
    // The usual line of a body: right behind the last one in the
    // reader's block, nothing of the writer's own between them.
    if (from == readerPieceEnd_ && used_ == ownStart_) [[likely]] {
      pieces_[pieceCount_ - 1].iov_len += count;
      readerPieceEnd_ += count;
      return;
    }
    startReaderPiece(reader, from, count);
  }
  // The reader's block is about to change: what is kept of it goes to
  // the file now.  A failure is kept and thrown by the next writeLine,
  // writeFromBlock or store.
  void blockEnds() noexcept override;
  // Writes `bytes` as they are, no line end added: into the block when
  // they fit it, else, after what is pending, straight to the file in
  // one write from the caller's memory.  Error 61 as for writeLine.
  void writeBytes(std::string_view bytes) {
    if (bytes.size() <= blockSize_ - used_) {
      if (!bytes.empty()) std::memcpy(block_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    store();
    writeAll(bytes.data(), bytes.size());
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
  // Writes every piece kept, in order, with as few writev(2) as it takes;
  // the block is empty afterwards, also when a write fails (error 61).
  void writePieces();
  // The same, `reader` the one whose block holds pieces (nullptr: none).
  void writePieces(LineReader* reader);
  // Ends the piece of the block's own bytes since the last piece.
  void closeOwnPiece();
  // writeFromBlock for lines that begin a piece.
  void startReaderPiece(LineReader& reader, const char* from, std::size_t count);
  // Lets go of the reader's block.
  void unwatch();
  // Throws the failure that blockEnds kept, if any.
  void throwKeptFailure();

  Disk& disk_;
  int fd_;
  char lineEnd_[2];
  std::size_t lineEndLength_;
  std::size_t blockSize_;
  // Left uninitialised: a channel touches only as much of it as it uses.
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  int failure_ = 0;
  // What is to be written, in order, before the block's bytes from
  // ownStart_ on: stretches of the block and of the reader's block.
  static constexpr std::size_t kMaxPieces = 16;
  std::array<iovec, kMaxPieces> pieces_{};
  std::size_t pieceCount_ = 0;
  std::size_t ownStart_ = 0;
  // The reader whose block holds pieces (nullptr: none does), and where
  // the last piece ends when it is of that block (nullptr when not).
  LineReader* reader_ = nullptr;
  const char* readerPieceEnd_ = nullptr;
  // The error number of a write that failed in blockEnds, for the next
  // use (0: none).
  int keptFailure_ = 0;
};

}  // namespace kestrin
