#include "files/line_writer.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "basic/basic_error.h"

namespace kestrin {

LineWriter::LineWriter(Disk& disk, int fd, LineEnd lineEnd, std::size_t blockSize)
    : disk_(disk),
      fd_(fd),
      lineEnd_{lineEnd == LineEnd::Lf ? '\n' : '\r', '\n'},
      lineEndLength_(lineEnd == LineEnd::Lf ? 1 : 2),
      blockSize_(blockSize < sizeof lineEnd_ ? sizeof lineEnd_ : blockSize),
      block_(std::make_unique_for_overwrite<char[]>(blockSize_)) {}

LineWriter::LineWriter(Disk& disk, int fd, LineEnd lineEnd, std::unique_ptr<char[]> block)
    : disk_(disk),
      fd_(fd),
      lineEnd_{lineEnd == LineEnd::Lf ? '\n' : '\r', '\n'},
      lineEndLength_(lineEnd == LineEnd::Lf ? 1 : 2),
      blockSize_(kDefaultBlock),
      block_(block ? std::move(block) : std::make_unique_for_overwrite<char[]>(kDefaultBlock)) {}

void LineWriter::writeAll(const char* from, std::size_t count) {
  while (count > 0) {
    ssize_t done = disk_.write(fd_, from, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk.
      const int reason = done < 0 ? errno : ENOSPC;
      if (failure_ == 0) failure_ = reason;
      throw BasicError(61, reason);
    }
    from += done;
    count -= static_cast<std::size_t>(done);
  }
}

LineWriter::~LineWriter() { unwatch(); }

std::unique_ptr<char[]> LineWriter::giveBackBlock() {
  unwatch();
  pieceCount_ = 0;
  readerPieceEnd_ = nullptr;
  used_ = 0;
  ownStart_ = 0;
  return std::move(block_);
}

void LineWriter::unwatch() {
  if (reader_ != nullptr) std::exchange(reader_, nullptr)->unwatchBlock(*this);
}

void LineWriter::throwKeptFailure() {
  if (keptFailure_ == 0) return;
  used_ = 0;
  ownStart_ = 0;
  throw BasicError(std::exchange(keptFailure_, 0), failure_);
}

void LineWriter::closeOwnPiece() {
  if (used_ == ownStart_) return;
  pieces_[pieceCount_++] = {block_.get() + ownStart_, used_ - ownStart_};
  ownStart_ = used_;
  readerPieceEnd_ = nullptr;
}

void LineWriter::startReaderPiece(LineReader& reader, const char* from, std::size_t count) {
  throwKeptFailure();
  if (count == 0) return;
  // Room for the own piece before it, for it, and for the own piece that
  // writePieces closes after it; one reader's block at a time.
  if (pieceCount_ + 3 > kMaxPieces || (reader_ != nullptr && reader_ != &reader)) writePieces();
  closeOwnPiece();
  pieces_[pieceCount_++] = {const_cast<char*>(from), count};
  readerPieceEnd_ = from + count;
  reader.watchBlock(*this);
  reader_ = &reader;
}

void LineWriter::blockEnds() noexcept {
  // The reader has let go already, and is still there to be asked.
  LineReader* const reader = std::exchange(reader_, nullptr);
  try {
    writePieces(reader);
  } catch (const BasicError& e) {
    if (keptFailure_ == 0) keptFailure_ = e.errorNumber();
    // No room: the next writeLine goes the slow way, which throws it.
    used_ = blockSize_;
    ownStart_ = blockSize_;
  }
}

void LineWriter::writePieces() { writePieces(reader_); }

void LineWriter::writePieces(LineReader* reader) {
  closeOwnPiece();
  unwatch();
  iovec* at = pieces_.data();
  std::size_t left = pieceCount_;
  // The block is empty from here on, also when a write fails: what could
  // not be stored is dropped.
  pieceCount_ = 0;
  readerPieceEnd_ = nullptr;
  used_ = 0;
  ownStart_ = 0;
  std::size_t total = 0;
  for (std::size_t i = 0; i < left; ++i) total += at[i].iov_len;
  // The reader's bytes go out only while they are still the source's
  // text: a source mapped and cut short meanwhile has zeros in their
  // place, or nothing (writev's EFAULT), and that is the source's error.
  const auto checkSource = [this, reader](bool thorough, int reason) {
    try {
      reader->checkBlock(thorough);
    } catch (const BasicError&) {
      if (failure_ == 0) failure_ = reason;
      throw;
    }
  };
  if (reader != nullptr) checkSource(false, EIO);
  while (total > 0) {
    const ssize_t done = disk_.writev(fd_, at, static_cast<int>(left));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && errno == EFAULT && reader != nullptr) checkSource(true, EFAULT);
    if (done <= 0) {
      const int reason = done < 0 ? errno : ENOSPC;
      if (failure_ == 0) failure_ = reason;
      throw BasicError(61, reason);
    }
    auto written = static_cast<std::size_t>(done);
    total -= written;
    while (left > 0 && written >= at->iov_len) {
      written -= at->iov_len;
      ++at;
      --left;
    }
    if (left > 0) {
      at->iov_base = static_cast<char*>(at->iov_base) + written;
      at->iov_len -= written;
    }
  }
  // A source cut short inside a page reads as zeros past its new end,
  // without a fault: what was written is its text only if the file is
  // still as long as it was.
  if (reader != nullptr) checkSource(true, EIO);
}

void LineWriter::store() {
  throwKeptFailure();
  writePieces();
}

void LineWriter::writeLineAcross(std::string_view text) {
  throwKeptFailure();
  writePieces();
  if (text.size() + sizeof lineEnd_ > blockSize_) {
    // A line longer than the block goes straight to the file.
    writeAll(text.data(), text.size());
    writeAll(lineEnd_, lineEndLength_);
    return;
  }
  if (!text.empty()) std::memcpy(block_.get() + used_, text.data(), text.size());
  used_ += text.size();
  std::memcpy(block_.get() + used_, lineEnd_, lineEndLength_);
  used_ += lineEndLength_;
}

}  // namespace kestrin
