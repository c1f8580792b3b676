#include "files/line_reader.h"

#include <cstring>

#include "console/basic_error.h"

namespace kestrin {

namespace {
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kNul = 0;
constexpr char kEndOfText = 26;

// The first NUL or byte 26 in [from, from + count), or nullptr.
const char* findStopByte(const char* from, std::size_t count) {
  const char* nul = static_cast<const char*>(std::memchr(from, kNul, count));
  std::size_t limit = nul ? static_cast<std::size_t>(nul - from) : count;
  const char* eot = static_cast<const char*>(std::memchr(from, kEndOfText, limit));
  return eot ? eot : nul;
}
}  // namespace

LineReader::LineReader(ByteSource& source, std::size_t blockSize)
    : source_(source), block_(blockSize == 0 ? 1 : blockSize) {}

bool LineReader::fill() {
  if (pos_ < end_) return true;
  if (exhausted_) return false;
  pos_ = 0;
  end_ = source_.read(block_.data(), block_.size());
  if (end_ == 0) exhausted_ = true;
  return end_ > 0;
}

void LineReader::append(std::string& line, const char* from, std::size_t count) {
  if (count > kMaxLine - line.size()) throw BasicError(5);
  line.append(from, count);
}

bool LineReader::atEnd() { return !fill() || block_[pos_] == kEndOfText; }

void LineReader::readLine(std::string& line) {
  if (atEnd()) throw BasicError(62);
  line.clear();
  while (fill()) {
    const char* from = block_.data() + pos_;
    const std::size_t available = end_ - pos_;
    const char* cr = static_cast<const char*>(std::memchr(from, kCr, available));
    const std::size_t run = cr ? static_cast<std::size_t>(cr - from) : available;

    if (const char* stop = findStopByte(from, run)) {
      append(line, from, static_cast<std::size_t>(stop - from));
      pos_ += static_cast<std::size_t>(stop - from);
      if (*stop == kEndOfText) return;  // ends the line, stays unread
      ++pos_;                           // a NUL is consumed and dropped
      continue;
    }

    append(line, from, run);
    pos_ += run;
    if (!cr) continue;  // the line goes on in the next block

    ++pos_;  // the CR itself
    if (!line.empty() && line.back() == kLf) {
      // LF CR inside a line: the CR is text and the line goes on.
      append(line, cr, 1);
      continue;
    }
    if (fill() && block_[pos_] == kLf) ++pos_;
    return;
  }
  // The end of the bytes ends the line.
}

}  // namespace kestrin
