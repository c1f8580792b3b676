// LineReader: the line rules of an input channel over a stream of bytes.
//
// CR LF, CR and LF each end a line, whichever a text was saved with: a CR
// takes an LF right behind it along, an LF takes nothing along.  NUL
// bytes are dropped.  Byte 26 where a line would begin (the first byte of
// the text, or the byte right after a line end) ends the text, the
// end-of-file mark DOS editors leave: it is never consumed, so everything
// behind it stays unread.  Inside a line byte 26 is a byte of the line (a
// code page 437 arrow in a string, say).  A UTF-8 byte order mark (EF BB
// BF) as the text's first three bytes is no part of its first line: it
// is dropped as it is read, before the NULs are.  Bytes pass through
// unchanged.
//
// The bytes come from a ByteSource in large blocks; each line costs one
// search for the first byte that matters (CR, LF or NUL) and one copy
// into the caller's string, so reading costs no system call and no
// allocation per line once the string has grown.  A block's NUL bytes are
// dropped as it arrives, all of them in one pass (see dropNuls), so that
// a text saved with a NUL after every byte (UTF-16) is read as fast as
// plain text of half its size, not a NUL at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/line_end.h"

namespace kestrin {

// Told by a LineReader when the block it reads from is about to be
// filled again or to go away: whoever holds bytes of the block (a
// writer that copies lines straight from it) must be done with them.
class BlockWatcher {
 public:
  // May not throw: a failure is kept for the watcher's own next use.
  virtual void blockEnds() noexcept = 0;

 protected:
  ~BlockWatcher() = default;
};

// Where a LineReader's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `into` with up to `capacity` bytes and returns how many; 0 only
  // at the end of the bytes.  Failures throw BasicError.
  virtual std::size_t read(char* into, std::size_t capacity) = 0;
  // The whole text already in memory (the file mapped), which the reader
  // reads where it stands, a window at a time, instead of calling read(),
  // and never changes.  Empty when the bytes come by read().
  virtual std::span<const char> wholeText() { return {}; }
  // Called before the window of `size` bytes from `at` on of the whole
  // text is read, and once more at its end (`size` 0): the bytes before
  // `at` are no longer needed.  Throws, as a failed read does, when the
  // text in memory can no longer be trusted (the file was cut short
  // meanwhile).
  virtual void nextWindow(std::size_t at, std::size_t size) { (void)at, (void)size; }
  // Throws as nextWindow does when the whole text in memory can no longer
  // be trusted, for a writer about to send bytes of it to a file;
  // `thorough`: the file's length is looked at too (a writer whose bytes
  // the system could not find there).
  virtual void checkWholeText(bool thorough) { (void)thorough; }
};

class LineReader {
 public:
  // The longest line a program text can hold.
  static constexpr std::size_t kMaxLine = 32767;
  // A block large enough that a routine's body usually stands whole in
  // it: the body goes to its routine file from the block, and the file
  // system's cost for each write(2) (tens of microseconds to the page
  // cache) is paid about once per routine.  Blocks of 64 KB made the
  // writes three times as many and the run slower than copying.
  static constexpr std::size_t kDefaultBlock = 1024 * 1024;

  // `blockSize`: the block read into; when the source holds its whole
  // text in memory, the window read of it at a time instead (no block of
  // its own: every line stands where the text does).
  explicit LineReader(ByteSource& source,
                      std::size_t blockSize = kDefaultBlock);
  // The block for a text of `size` bytes (below 0: not known): one byte
  // more than the text, so that a short source is read whole at once
  // into a block of its own size, taken from the heap at no cost of a
  // mapping; kDefaultBlock for a long one, or one whose length is not known.
  static std::size_t blockFor(std::int64_t size) {
    constexpr std::int64_t kSmallest = 4096;
    if (size < 0 || size >= static_cast<std::int64_t>(kDefaultBlock)) return kDefaultBlock;
    return static_cast<std::size_t>(size < kSmallest ? kSmallest : size + 1);
  }
  ~LineReader() { endBlock(); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // True when nothing is left: no next byte, or byte 26 next (asked where
  // a line would begin).
  bool atEnd() {
    return !fill() || block_[pos_] == kEndOfText;
  }
  // The next line into `line` (its old contents replaced).  Error 62 when
  // nothing is left to read, error 5 when the line would pass kMaxLine.
  void readLine(std::string& line) {
    const std::string_view next = nextLine(line);
    if (next.data() != line.data()) line.assign(next);
  }
  // The next line as readLine gives it, without a copy where it can be
  // helped: the usual line (one that ends in CR or LF inside the block,
  // with the byte after its end in the block too) is a view into the
  // block, valid until the next read; any other line is gathered in
  // `spill`, and the view shows that.  One search, no copy.
  std::string_view nextLine(std::string& spill) {
    const char* from = block_ + pos_;
    const char* stop = findLineByte(from, block_ + end_);
    const std::size_t length = static_cast<std::size_t>(stop - from);
    // A byte 26 first is the end of the text, which the slower way tells.
    if (pos_ + length + 1 < end_ && *from != kEndOfText && length <= kMaxLine &&
        (*stop == kCr || *stop == kLf)) [[likely]] {
      pos_ += length + 1;
      if (*stop == kCr && block_[pos_] == kLf) ++pos_;
      if (!sawLineEnd_) [[unlikely]] noteFirstLineEnd(*stop == kLf);
      return {from, length};
    }
    readLineAcross(spill);
    return spill;
  }
  // The usual lines next in the block (see nextLine) that do not hold
  // the byte `refused` and for which `plain` holds, as one stretch of the
  // block with their line ends, which are all the text's own (see
  // lineEnd): the bytes that a writer with that line end would write for
  // them.  The stretch stops before the first line that is not such a
  // line (one that goes on in the next block or ends another way, a NUL,
  // byte 26 first, a line over kMaxLine), before the first that holds
  // `refused` (NUL: any line) and before the first for which `plain` is
  // false, which nextLine then gives.  Empty when the next line is one of
  // those, and while no line end has been read.  Costs one search per
  // line, `refused` looked for in the same search, and `plain`: a caller
  // that only copies or passes over most lines (a routine's body) pays
  // for them at the speed of the search.  Valid until the next read.
  // `count`, when given, is told how many lines the stretch holds.
  template <class Plain>
  std::string_view nextPlainLines(char refused, Plain&& plain, std::size_t* count = nullptr) {
    if (count != nullptr) *count = 0;
    if (!sawLineEnd_) return {};
    const char* const start = block_ + pos_;
    const char* const last = block_ + end_;
    const char first = lineEnd_ == LineEnd::Lf ? kLf : kCr;
    const std::size_t endLength = lineEnd_ == LineEnd::Lf ? 1 : 2;
    const char* from = start;
    std::size_t lines = 0;
    for (;; ++lines) {
      const char* stop = findLineByteOr(refused, from, last);
      const std::size_t length = static_cast<std::size_t>(stop - from);
      // The byte after the line end is in the block too, as for nextLine.
      if (static_cast<std::size_t>(last - stop) <= endLength || *stop != first ||
          (endLength == 2 && stop[1] != kLf) || *from == kEndOfText || length > kMaxLine ||
          !plain(std::string_view(from, length)))
        break;
      from = stop + endLength;
    }
    if (count != nullptr) *count = lines;
    pos_ += static_cast<std::size_t>(from - start);
    return {start, static_cast<std::size_t>(from - start)};
  }
  // When `line` is the line nextLine gave last, as a view into the
  // block, and its line end there is `end`: its bytes with the line end,
  // which stand in the block just as a writer with that line end would
  // write them.  0 otherwise.  Valid until the next read.
  std::size_t bytesInBlock(std::string_view line, LineEnd end) const {
    // A view into the block has its line end in the block behind it, and
    // one byte more (nextLine's usual line); a line gathered elsewhere
    // is not in the block at all.
    const std::less<const char*> before;
    if (before(line.data(), block_) || !before(line.data(), block_ + end_)) return 0;
    const char* stop = line.data() + line.size();
    if (end == LineEnd::Lf) return stop[0] == kLf ? line.size() + 1 : 0;
    return stop[0] == kCr && stop[1] == kLf ? line.size() + 2 : 0;
  }
  // `watcher` is told before the block is filled again or goes away
  // (once; it asks again for the next block); in a source's whole text,
  // before the next window is taken.  A watcher already there
  // is told at once.
  void watchBlock(BlockWatcher& watcher) {
    if (watcher_ != nullptr && watcher_ != &watcher) endBlock();
    watcher_ = &watcher;
  }
  // For a writer about to send bytes of the block to a file: throws, as
  // a failed read does, when the block is the source's whole text and
  // that can no longer be trusted (ByteSource::checkWholeText).
  void checkBlock(bool thorough) {
    if (wholeSize_ != 0) source_.checkWholeText(thorough);
  }
  // `watcher` is done with the block.
  void unwatchBlock(const BlockWatcher& watcher) {
    if (watcher_ == &watcher) watcher_ = nullptr;
  }

  // The line end the text was saved with, as far as read: LF when its
  // first line ended in an LF alone, CR LF otherwise (also while no line
  // end has been read).
  LineEnd lineEnd() const { return lineEnd_; }

  // The first CR, LF or NUL in [from, end); `end` when none.
  static const char* findLineByte(const char* from, const char* end) {
    return findLineByteOr('\0', from, end);
  }
  // The first CR, LF, NUL or `other` in [from, end); `end` when none.
  // Inline, so that the search of a stretch of lines costs no call.
  static const char* findLineByteOr(char other, const char* from, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: the three line bytes are all below 14,
    // which text rarely holds otherwise (a tab, say), so one unsigned
    // comparison finds their candidates, one more finds `other`, and only
    // the candidates are looked at.
    const __m128i highestCandidate = _mm_set1_epi8(13);
    const __m128i others = _mm_set1_epi8(other);
    for (; end - from >= 16; from += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highestCandidate), bytes);
      const __m128i found = _mm_or_si128(low, _mm_cmpeq_epi8(bytes, others));
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0; mask &= mask - 1) {
        const char* candidate = from + __builtin_ctz(mask);
        if (isLineByte(*candidate) || *candidate == other) return candidate;
      }
    }
#endif
    for (; from < end; ++from)
      if (isLineByte(*from) || *from == other) return from;
    return end;
  }
  // The first byte in [from, end) that is no NUL; `end` when none.
  static const char* skipNuls(const char* from, const char* end);
  // Drops the NUL bytes of the block [block, block + size) in place and
  // returns its new size; `before` is the byte of the text right before
  // the block, after its own NULs were dropped (LF at the text's start,
  // where a line begins too).  A NUL dropped one at a time as a line is
  // read changes that line and nothing else, with two exceptions, where
  // one NUL of the run is kept for the reading to see: a run right after
  // a CR and before an LF keeps them apart (two line ends), and a run
  // where a line would begin makes that line exist (a byte 26 behind it
  // is then a byte of the line, and a text ending in the run gets one
  // more empty line).  A run at the block's end, whose next byte is not
  // known yet, keeps one NUL when it stands where a line would begin.
  static std::size_t dropNuls(char* block, std::size_t size, char before);

 private:
  static constexpr char kEndOfText = 26;
  // The UTF-8 byte order mark that Windows editors put first.
  static constexpr std::string_view kMark = "\xEF\xBB\xBF";
  static constexpr char kCr = 13;
  static constexpr char kLf = 10;

  static bool isLineByte(char c) { return c == kCr || c == kLf || c == '\0'; }

  // Makes at least one unread byte available; false at the end.
  bool fill() { return pos_ < end_ || refill(); }
  bool refill();
  // refill for a source whose whole text is the block.
  bool nextWindow();
  // Drops the NULs of the window from pos_ on, where the first stands,
  // into ownBlock_, which the reading goes on in.
  void cleanWindow();
  // The first `got` bytes of the text, in the block, without the byte
  // order mark (more are read while they may be its beginning); how many
  // are left.  Once per text.
  std::size_t dropByteOrderMark(std::size_t got);
  // readLine for the lines that do not end early in the block.
  void readLineAcross(std::string& line);
  static void append(std::string& line, const char* from, std::size_t count);
  void noteFirstLineEnd(bool loneLf) {
    sawLineEnd_ = true;
    lineEnd_ = loneLf ? LineEnd::Lf : LineEnd::CrLf;
  }

  // Tells the watcher that the block's bytes are about to change.
  void endBlock() {
    if (BlockWatcher* watcher = watcher_) {
      watcher_ = nullptr;
      watcher->blockEnds();
    }
  }

  ByteSource& source_;
  BlockWatcher* watcher_ = nullptr;
  std::size_t blockSize_;
  // The block read into (for a whole text: a window's rest, its NULs
  // dropped), left uninitialised: a channel touches only as much of it as
  // it uses.  What the reading reads: ownBlock_'s, or the whole text.
  std::unique_ptr<char[]> ownBlock_;
  const char* block_;
  const char* whole_ = nullptr;
  // The whole text's size, when the block is the source's whole text
  // (0: it is not), and where its next window begins.
  std::size_t wholeSize_ = 0;
  std::size_t nextWindow_ = 0;
  // Where the window in work begins in block_, and whether its NULs are
  // dropped (a block read is cleaned as it arrives).
  std::size_t windowStart_ = 0;
  bool windowClean_ = true;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;
  bool atStart_ = true;  // no byte of the text read yet
  // The last byte of the blocks read so far, NULs dropped; LF before the
  // first (a line begins there).
  char lastByte_ = kLf;
  bool sawLineEnd_ = false;
  LineEnd lineEnd_ = LineEnd::CrLf;
};

}  // namespace kestrin
