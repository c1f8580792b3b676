#include "files/line_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "basic/basic_error.h"

namespace kestrin {

namespace {
constexpr char kNul = 0;

bool isLineByte(char c) { return c == 13 || c == 10 || c == 0; }
}  // namespace

LineReader::LineReader(ByteSource& source, std::size_t blockSize)
    : source_(source),
      blockSize_(blockSize == 0 ? 1 : blockSize),
      block_(std::make_unique_for_overwrite<char[]>(blockSize_)) {}

const char* LineReader::findLineByte(const char* from, const char* end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: the three bytes that matter are all below 14,
  // which text rarely holds otherwise (a tab, say), so one unsigned
  // comparison finds the candidates and only those are looked at.
  const __m128i highestCandidate = _mm_set1_epi8(13);
  for (; end - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highestCandidate), bytes);
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(low)); mask != 0; mask &= mask - 1) {
      const char* candidate = from + __builtin_ctz(mask);
      if (isLineByte(*candidate)) return candidate;
    }
  }
#endif
  for (; from < end; ++from)
    if (isLineByte(*from)) return from;
  return end;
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

bool LineReader::refill() {
  if (exhausted_) return false;
  // The source may throw (a failed read, the end of the program): the
  // block's bounds change only once it has given its bytes.
  const std::size_t got = source_.read(block_.get(), blockSize_);
  pos_ = 0;
  end_ = got;
  if (end_ == 0) exhausted_ = true;
  return end_ > 0;
}

void LineReader::append(std::string& line, const char* from, std::size_t count) {
  if (count > kMaxLine - line.size()) throw BasicError(5);
  line.append(from, count);
}

void LineReader::readLineAcross(std::string& line) {
  if (atEnd()) throw BasicError(62);
  line.clear();
  while (fill()) {
    const char* from = block_.get() + pos_;
    const char* stop = findLineByte(from, block_.get() + end_);
    append(line, from, static_cast<std::size_t>(stop - from));
    pos_ += static_cast<std::size_t>(stop - from);
    if (pos_ == end_) continue;  // the line goes on in the next block

    const char byte = *stop;
    ++pos_;
    if (byte == kNul) {  // dropped, with the NULs right behind it
      pos_ = static_cast<std::size_t>(skipNuls(block_.get() + pos_, block_.get() + end_) - block_.get());
      continue;
    }
    if (byte == kCr && fill() && block_[pos_] == kLf) ++pos_;
    if (!sawLineEnd_) noteFirstLineEnd(byte == kLf);
    return;
  }
  // The end of the bytes ends the line.
}

}  // namespace kestrin
