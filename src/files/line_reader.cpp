#include "files/line_reader.h"

#include <cstring>

#include "console/basic_error.h"

namespace kestrin {

namespace {
constexpr char kNul = 0;
}  // namespace

LineReader::LineReader(ByteSource& source, std::size_t blockSize)
    : source_(source),
      blockSize_(blockSize == 0 ? 1 : blockSize),
      block_(std::make_unique_for_overwrite<char[]>(blockSize_)) {}

bool LineReader::refill() {
  if (exhausted_) return false;
  pos_ = 0;
  end_ = source_.read(block_.get(), blockSize_);
  if (end_ == 0) exhausted_ = true;
  nextNul_ = find(kNul, 0);
  nextEndOfText_ = find(kEndOfText, 0);
  return end_ > 0;
}

std::size_t LineReader::find(char byte, std::size_t from) const {
  const void* found = std::memchr(block_.get() + from, byte, end_ - from);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - block_.get()) : end_;
}

void LineReader::append(std::string& line, const char* from, std::size_t count) {
  if (count > kMaxLine - line.size()) throw BasicError(5);
  line.append(from, count);
}

void LineReader::readLineAcross(std::string& line) {
  if (atEnd()) throw BasicError(62);
  line.clear();
  while (fill()) {
    // The block is searched once for NULs and byte 26, so that a line
    // costs one search for its CR and nothing more in the usual case.
    const std::size_t stop = nextNul_ < nextEndOfText_ ? nextNul_ : nextEndOfText_;
    const std::size_t cr = find(kCr, pos_);
    if (stop < cr) {
      append(line, block_.get() + pos_, stop - pos_);
      pos_ = stop;
      if (stop == nextEndOfText_) return;  // ends the line, stays unread
      ++pos_;                              // a NUL is consumed and dropped
      nextNul_ = find(kNul, pos_);
      continue;
    }

    append(line, block_.get() + pos_, cr - pos_);
    pos_ = cr;
    if (cr == end_) continue;  // the line goes on in the next block

    ++pos_;  // the CR itself
    if (!line.empty() && line.back() == kLf) {
      // LF CR inside a line: the CR is text and the line goes on.
      append(line, &kCr, 1);
      continue;
    }
    if (fill() && block_[pos_] == kLf) ++pos_;
    return;
  }
  // The end of the bytes ends the line.
}

}  // namespace kestrin
