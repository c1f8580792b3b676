/*
 * Gathers lines in one block and passes it to the disk when the next line does not fit or store is
 * called. Both routes end in writeAll, which continues after partial writes and throws once a
 * write fails, keeping the first errno in failure_.
 */
#include "files/line_writer.h"

#include <cerrno>
#include <cstring>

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

void LineWriter::store() {
  std::size_t pending = used_;
  used_ = 0;
  writeAll(block_.get(), pending);
}

void LineWriter::writeLineAcross(std::string_view text) {
  store();
  // Two bytes are reserved even for a lone LF, as in writeLine: with a block of 8, a text of 6 is
  // gathered and one of 7 goes straight out.
  if (text.size() + sizeof lineEnd_ > blockSize_) {
    // A line longer than the block goes straight to the file.
    writeAll(text.data(), text.size());
    writeAll(lineEnd_, lineEndLength_);
    return;
  }
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(block_.get() + used_, text.data(), text.size());
  used_ += text.size();
  std::memcpy(block_.get() + used_, lineEnd_, lineEndLength_);
  used_ += lineEndLength_;
}

}  // namespace kestrin
