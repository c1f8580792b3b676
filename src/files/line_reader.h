// LineReader: the line rules of an input channel over a stream of bytes.
//
// CR (13) ends a line and an LF (10) right behind it is taken along; an LF
// anywhere else belongs to the line, and a CR that follows such an LF at
// once belongs to it too (the pair LF CR stays in the text).  NUL bytes are
// dropped.  Byte 26 ends the text: it ends the line and is never consumed,
// so everything behind it stays unread.  Bytes pass through unchanged.
//
// The bytes come from a ByteSource in large blocks; lines are found with
// memchr and gathered into the caller's string, so reading costs no system
// call and no allocation per line once the string has grown.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace kestrin {

// Where a LineReader's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `into` with up to `capacity` bytes and returns how many; 0 only
  // at the end of the bytes.  Failures throw BasicError.
  virtual std::size_t read(char* into, std::size_t capacity) = 0;
};

class LineReader {
 public:
  // The longest line a program text can hold.
  static constexpr std::size_t kMaxLine = 32767;
  // A block small enough to stay in the processor's cache between the
  // read(2) that fills it and the search through it: larger blocks were
  // measured to make reading slower, not faster.
  static constexpr std::size_t kDefaultBlock = 64 * 1024;

  explicit LineReader(ByteSource& source,
                      std::size_t blockSize = kDefaultBlock);

  // True when nothing is left: no next byte, or byte 26 next.
  bool atEnd() {
    return !fill() || block_[pos_] == kEndOfText;
  }
  // The next line into `line` (its old contents replaced).  Error 62 when
  // nothing is left to read, error 5 when the line would pass kMaxLine.
  void readLine(std::string& line) {
    // The usual line: its CR and the byte after it in the block, no NUL,
    // no byte 26 and no LF right before the CR.  One search, one copy.
    const char* from = block_.get() + pos_;
    const std::size_t stop = nextNul_ < nextEndOfText_ ? nextNul_ : nextEndOfText_;
    if (const void* found = std::memchr(from, kCr, stop - pos_)) [[likely]] {
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - from);
      if (pos_ + length + 1 < end_ && length <= kMaxLine && (length == 0 || from[length - 1] != kLf)) [[likely]] {
        line.assign(from, length);
        pos_ += length + 1;
        if (block_[pos_] == kLf) ++pos_;
        return;
      }
    }
    readLineAcross(line);
  }

 private:
  static constexpr char kEndOfText = 26;
  static constexpr char kCr = 13;
  static constexpr char kLf = 10;

  // Makes at least one unread byte available; false at the end.
  bool fill() { return pos_ < end_ || refill(); }
  bool refill();
  // readLine for the lines that do not end early in the block.
  void readLineAcross(std::string& line);
  static void append(std::string& line, const char* from, std::size_t count);
  // The offset of the first `byte` in the block from `from`, end_ if none.
  std::size_t find(char byte, std::size_t from) const;

  ByteSource& source_;
  std::size_t blockSize_;
  // Left uninitialised: a channel touches only as much of it as it uses.
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t nextNul_ = 0;        // the first NUL at or after pos_, or end_
  std::size_t nextEndOfText_ = 0;  // the first byte 26 at or after pos_, or end_
  bool exhausted_ = false;
};

}  // namespace kestrin
