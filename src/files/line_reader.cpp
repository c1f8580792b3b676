#include "files/line_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "basic/basic_error.h"

namespace kestrin {

namespace {
constexpr char kNul = 0;

}  // namespace

LineReader::LineReader(ByteSource& source, std::size_t blockSize)
    : source_(source), blockSize_(blockSize == 0 ? 1 : blockSize) {
  const std::span<const char> whole = source_.wholeText();
  if (!whole.empty()) {
    whole_ = block_ = whole.data();
    wholeSize_ = whole.size();
    return;
  }
  // Room for the byte order mark even in the smallest block.
  ownBlock_ = std::make_unique_for_overwrite<char[]>(std::max(blockSize_, kMark.size()));
  block_ = ownBlock_.get();
}

const char* LineReader::skipNuls(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; end - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    if (nul != 0xFFFF) return from + __builtin_ctz(~nul);
  }
#endif
  for (; from < end; ++from)
    if (*from != kNul) return from;
  return end;
}

std::size_t LineReader::dropNuls(char* block, std::size_t size, char before) {
  char* const end = block + size;
  char* in = static_cast<char*>(std::memchr(block, kNul, size));
  if (in == nullptr) return size;
  char* out = in;
  // The byte that the text now has right before `in`.
  const auto last = [&] { return out > block ? out[-1] : before; };
  const auto endsLine = [](char c) { return c == kCr || c == kLf; };
  while (in < end) {
#if defined(__SSE2__)
    if (end - in >= 16) {
      // Sixteen bytes at a time: a stretch without NULs moves as it is,
      // one with a NUL after every byte (UTF-16) is packed, any other
      // loses its NULs without a branch per byte, up to the first NUL
      // right after a line end, which is looked at on its own, below.
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const unsigned nuls =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
      if (nuls == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        in += 16;
        out += 16;
        continue;
      }
      const unsigned lineEnds = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
          _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCr)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kLf)))));
      const unsigned afterLineEnd = (lineEnds << 1) | (endsLine(last()) ? 1u : 0u);
      const unsigned looked = nuls & afterLineEnd;
      if (looked == 0 && (nuls == 0xAAAA || nuls == 0x5555)) {
        // Each pair of bytes as one 16-bit number below 256, the NUL
        // its high half: packed to bytes, the eight others remain.
        const __m128i pairs = nuls == 0xAAAA ? bytes : _mm_srli_epi16(bytes, 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pairs, pairs));
        in += 16;
        out += 8;
        continue;
      }
      const int plain = looked == 0 ? 16 : __builtin_ctz(looked);
      for (int i = 0; i < plain; ++i) {
        const char c = in[i];
        *out = c;
        out += c != kNul;
      }
      in += plain;
      if (plain == 16) continue;
    } else if (*in != kNul) {
      *out++ = *in++;
      continue;
    } else if (!endsLine(last())) {
      ++in;  // inside a line: dropped
      continue;
    }
#else
    if (*in != kNul) {
      *out++ = *in++;
      continue;
    }
    if (!endsLine(last())) {
      ++in;
      continue;
    }
#endif
    // A run of NULs where a line would begin, or after a CR: one NUL
    // stays where the reading would see a difference.
    const char lineEnd = last();
    in = const_cast<char*>(skipNuls(in, end));
    if (in == end || *in == kEndOfText || (lineEnd == kCr && *in == kLf)) *out++ = kNul;
  }
  return static_cast<std::size_t>(out - block);
}

bool LineReader::refill() {
  if (exhausted_) return false;
  if (wholeSize_ != 0) return nextWindow();
  // The source may throw (a failed read, the end of the program): the
  // block's bounds change only once it has given its bytes.  The next
  // bytes go behind those read, while the block has room: the bytes
  // before stay as they are, for a writer that holds some of them, and
  // the reading at the end of a source changes nothing.  A full block is
  // filled anew from its start, once its watcher is told.  A block of
  // NULs alone leaves nothing: the next one is read (the source looks
  // for an end signal at each).
  for (;;) {
    const std::size_t at = end_ < blockSize_ ? end_ : 0;
    if (at == 0) endBlock();
    std::size_t got = source_.read(ownBlock_.get() + at, blockSize_ - at);
    if (got == 0) {
      exhausted_ = true;
      pos_ = end_ = at;
      return false;
    }
    if (atStart_) [[unlikely]] {
      // The text's first bytes, at the block's start.
      got = dropByteOrderMark(got);
      if (got == 0) continue;  // the mark alone: the text begins in the next bytes
    }
    const std::size_t kept = dropNuls(ownBlock_.get() + at, got, lastByte_);
    pos_ = at;
    end_ = at + kept;
    if (kept > 0) {
      lastByte_ = block_[end_ - 1];
      return true;
    }
  }
}

bool LineReader::nextWindow() {
  // The text stands whole in memory: each window of it is read where it
  // stands, and a text without NULs is looked at once, by the line search
  // alone; from the first NUL that the reading meets on, the rest of the
  // window is read from a block of the reader's own, its NULs dropped
  // (cleanWindow).  As for a block read again, the watcher is told first:
  // the source may let go of the windows before (the memory they take
  // stays that of a window or two).
  if (end_ > windowStart_) lastByte_ = block_[end_ - 1];
  endBlock();
  block_ = whole_;
  std::size_t at = nextWindow_;
  std::size_t size = std::min(blockSize_, wholeSize_ - at);
  // The byte order mark is no part of the text: the first window holds
  // it and as much of the text as any other.
  bool mark = false;
  if (atStart_) [[unlikely]] {
    atStart_ = false;
    mark = std::string_view(block_, std::min(wholeSize_, kMark.size())) == kMark;
    if (mark) size = std::min(size + kMark.size(), wholeSize_);
  }
  source_.nextWindow(at, size);
  if (size == 0) {
    exhausted_ = true;
    pos_ = end_;
    return false;
  }
  nextWindow_ += size;
  if (mark) {
    at += kMark.size();
    size -= kMark.size();
  }
  windowStart_ = pos_ = at;
  end_ = at + size;
  windowClean_ = false;
  return size > 0 || nextWindow();
}

void LineReader::cleanWindow() {
  // Every byte of the window before pos_ was searched and is no NUL: the
  // text's byte before it is the window's, or the last of the window
  // before.
  const char before = pos_ > windowStart_ ? block_[pos_ - 1] : lastByte_;
  // The text in memory is not changed (the file's pages stay the
  // system's): the rest of the window is copied, then its NULs dropped.
  // The lines before stay where they are, for a writer that holds them.
  const std::size_t rest = end_ - pos_;
  if (!ownBlock_) ownBlock_ = std::make_unique_for_overwrite<char[]>(blockSize_);
  std::memcpy(ownBlock_.get(), block_ + pos_, rest);
  block_ = ownBlock_.get();
  windowStart_ = pos_ = 0;
  end_ = dropNuls(ownBlock_.get(), rest, before);
  windowClean_ = true;
}

std::size_t LineReader::dropByteOrderMark(std::size_t got) {
  char* const block = ownBlock_.get();
  const std::size_t room = std::max(blockSize_, kMark.size());
  // The first bytes may come in pieces: while they may still be the
  // mark's beginning, more are read behind them.
  while (got < kMark.size() && std::string_view(block, got) == kMark.substr(0, got)) {
    const std::size_t more = source_.read(block + got, room - got);
    if (more == 0) {
      exhausted_ = true;
      break;
    }
    got += more;
  }
  atStart_ = false;
  if (std::string_view(block, std::min(got, kMark.size())) != kMark) return got;
  std::memmove(block, block + kMark.size(), got - kMark.size());
  return got - kMark.size();
}

void LineReader::append(std::string& line, const char* from, std::size_t count) {
  if (count > kMaxLine - line.size()) throw BasicError(5);
  line.append(from, count);
}

void LineReader::readLineAcross(std::string& line) {
  if (atEnd()) throw BasicError(62);
  line.clear();
  while (fill()) {
    const char* from = block_ + pos_;
    const char* stop = findLineByte(from, block_ + end_);
    append(line, from, static_cast<std::size_t>(stop - from));
    pos_ += static_cast<std::size_t>(stop - from);
    if (pos_ == end_) continue;  // the line goes on in the next block

    const char byte = *stop;
    if (byte == kNul && !windowClean_) {  // the window's first NUL
      cleanWindow();
      continue;
    }
    ++pos_;
    if (byte == kNul) {  // dropped, with the NULs right behind it
      pos_ = static_cast<std::size_t>(skipNuls(block_ + pos_, block_ + end_) - block_);
      continue;
    }
    if (byte == kCr && fill() && block_[pos_] == kLf) ++pos_;
    if (!sawLineEnd_) noteFirstLineEnd(byte == kLf);
    return;
  }
  // The end of the bytes ends the line.
}

}  // namespace kestrin
