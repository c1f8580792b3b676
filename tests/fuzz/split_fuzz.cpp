// Fuzz target: any bytes as a source, read by the line reader and split
// by the routine splitter, all in memory, so that a second gives tens of
// thousands of inputs.  (The writing of routine files is fuzzed by
// extract_fuzz, in a scratch directory.)
//
// Checks beyond the sanitizers:
// - the lines are those of a plain byte-by-byte reading of the line
//   rules, whatever the block size and however the bytes arrive;
// - no line holds a CR, an LF, a NUL or a byte 26; a line longer than
//   the longest one is error 5, where the plain reading finds it;
// - the splitter's actions keep their rules: a routine is begun or
//   ended, never both; an unended one is closed only as another begins;
//   an end comes only inside a routine; a line is copied only inside one.
//
// The input's first byte chooses the block size and the size of the
// pieces the bytes arrive in, the next ones a target name.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "basic/basic_error.h"
#include "extract/routine_splitter.h"
#include "files/line_reader.h"
#include "support/piece_source.h"

namespace {

using namespace kestrin;
using kestrin::testing::PieceSource;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "split_fuzz: %s\n", what);
  std::abort();
}

// The line rules read one byte at a time, as plainly as they can be
// said: CR, LF and CR LF end a line, NUL is dropped, byte 26 ends the
// text.
class PlainReader {
 public:
  explicit PlainReader(std::string_view bytes) : bytes_(bytes) {}
  bool atEnd() const { return i_ >= bytes_.size() || bytes_[i_] == 26; }
  void next(std::string& line) {
    line.clear();
    for (; i_ < bytes_.size(); ++i_) {
      const char c = bytes_[i_];
      if (c == 26) return;
      if (c == '\0') continue;
      if (c == '\n') {
        ++i_;
        return;
      }
      if (c == '\r') {
        ++i_;
        if (i_ < bytes_.size() && bytes_[i_] == '\n') ++i_;
        return;
      }
      line += c;
    }
  }

 private:
  std::string_view bytes_;
  std::size_t i_ = 0;
};

void checkActions(const LineActions& actions, bool wasInRoutine, bool isInRoutine) {
  if (actions.begin && actions.end) fail("a line both begins and ends a routine");
  if (actions.closeUnended && !(actions.begin && wasInRoutine)) fail("an unended routine closed out of turn");
  if (actions.end && !wasInRoutine) fail("an end outside a routine");
  if (actions.begin && actions.copy != CopiedLine::kEmptyLine) fail("a first line without its empty line");
  if (!actions.begin && actions.copy != (isInRoutine ? CopiedLine::kLine : CopiedLine::kNothing))
    fail("a line copied out of turn");
  if (actions.emptyLineBeforeFooter && !(actions.end && actions.kind == RoutineKind::Sub))
    fail("an empty line before a footer that is no SUB's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t shape = size > 0 ? data[0] : 0;
  const std::size_t block = std::size_t{1} << (shape & 15);  // 1 byte to 32 KiB
  const std::size_t piece = (shape >> 4) == 0 ? std::size_t{1} << 20 : (shape >> 4);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string target;
  for (std::size_t i = 1; i < std::min<std::size_t>(size, 4); ++i)
    if (data[i] >= 'A' && data[i] <= 'Z') target += static_cast<char>(data[i]);

  PlainReader plain(bytes);
  PieceSource source(bytes, piece);
  LineReader reader(source, block);
  RoutineSplitter all(SplitRules::everyRoutine());
  RoutineSplitter named(SplitRules::namedRoutines(target));
  static std::string line;
  static std::string expected;
  for (;;) {
    if (reader.atEnd() != plain.atEnd()) fail("the end differs from the plain reading");
    if (plain.atEnd()) break;
    plain.next(expected);
    try {
      reader.readLine(line);
    } catch (const BasicError& e) {
      if (e.errorNumber() != 5 || expected.size() <= LineReader::kMaxLine) fail("an unexpected error");
      return 0;
    }
    if (line != expected) fail("a line differs from the plain reading");
    if (line.find_first_of(std::string_view("\r\n\0\x1A", 4)) != std::string::npos)
      fail("a line holds a line end, a NUL or byte 26");
    for (RoutineSplitter* splitter : {&all, &named}) {
      const bool before = splitter->inRoutine();
      const LineActions actions = splitter->step(line);
      checkActions(actions, before, splitter->inRoutine());
    }
  }
  all.finish();
  named.finish();
  if (all.inRoutine() || named.inRoutine()) fail("a routine open after the end");
  return 0;
}
