// Fuzz target: any bytes as a source, read by the line reader and split
// by the routine splitter, all in memory, so that a second gives tens of
// thousands of inputs.  (The writing of routine files is fuzzed by
// extract_fuzz, in a scratch directory.)
//
// Checks beyond the sanitizers:
// - the lines are those of a plain byte-by-byte reading of the line
//   rules, whatever the block size and however the bytes arrive;
// - no line holds a CR, an LF or a NUL; a line longer than the longest
//   one is error 5, where the plain reading finds it;
// - every line is what a plain reading of the recogniser's rules, word
//   by word, says it is, its name where that reading puts it;
// - the splitter's actions keep their rules: a routine is begun or
//   ended, never both; an unended one is closed only as another begins;
//   an end comes only inside a routine; a line is copied only inside one;
//   a routine begins exactly at the first lines and ends exactly at the
//   end lines (inside a routine) that stand outside library blocks.
//
// The input's first byte chooses the block size and the size of the
// pieces the bytes arrive in, the next ones a target name.  Each input is
// checked as it is, and again with its bytes 0x80 and up to 0x97 standing
// for the words the recogniser looks for (see kWords).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
// said: CR, LF and CR LF end a line, NUL is dropped, byte 26 where a line
// would begin ends the text (atEnd is asked only there).
class PlainReader {
 public:
  explicit PlainReader(std::string_view bytes) : bytes_(bytes) {}
  bool atEnd() const { return i_ >= bytes_.size() || bytes_[i_] == 26; }
  void next(std::string& line) {
    line.clear();
    for (; i_ < bytes_.size(); ++i_) {
      const char c = bytes_[i_];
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

// The recogniser's rules read plainly, word by word: the line in
// capitals (a to z only) cut into its words, the runs of bytes that are
// no blank or tab.  A modifier or END or DECLARE is a word of its own; a
// keyword SUB, FUNCTION or LIBRARY begins its word, and what follows it
// there is no letter, digit, "_" or ".".
struct Word {
  std::string text;
  std::size_t at;
};

std::vector<Word> wordsOf(std::string_view line) {
  std::vector<Word> words;
  for (std::size_t i = 0; i < line.size() && words.size() < 4;) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    Word word{"", i};
    for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i)
      word.text += line[i] >= 'a' && line[i] <= 'z' ? static_cast<char>(line[i] - 32) : line[i];
    words.push_back(word);
  }
  return words;
}

bool beginsWithKeyword(const Word& word, std::string_view keyword) {
  if (!word.text.starts_with(keyword)) return false;
  if (word.text.size() == keyword.size()) return true;
  const char next = word.text[keyword.size()];
  return !((next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9') || next == '_' ||
           next == '.');
}

RecognisedLine plainlyRecognised(std::string_view line) {
  const std::vector<Word> w = wordsOf(line);
  const auto word = [&](std::size_t i) -> const Word* { return i < w.size() ? &w[i] : nullptr; };
  const auto is = [&](std::size_t i, const char* text) { return word(i) && w[i].text == text; };
  const auto keyword = [&](std::size_t i, const char* text) {
    return word(i) && beginsWithKeyword(w[i], text);
  };
  // A first line: its keyword is word 0, or word 1 after a modifier.
  std::size_t k = is(0, "STATIC") || is(0, "PRIVATE") || is(0, "PUBLIC") ? 1 : 0;
  if (word(k) && (keyword(k, "SUB") || keyword(k, "FUNCTION"))) {
    const bool sub = keyword(k, "SUB");
    const std::size_t length = sub ? 3 : 8;
    // The name: the rest of the keyword's word, else the next word.
    std::size_t name = line.size();
    if (w[k].text.size() > length)
      name = w[k].at + length;
    else if (word(k + 1))
      name = w[k + 1].at;
    return {LineKind::kFirstLine, sub ? RoutineKind::Sub : RoutineKind::Function, name};
  }
  if (is(0, "END") && keyword(1, "SUB")) return {LineKind::kEndLine, RoutineKind::Sub, 0};
  if (is(0, "END") && keyword(1, "FUNCTION")) return {LineKind::kEndLine, RoutineKind::Function, 0};
  if (is(0, "END") && keyword(1, "DECLARE")) return {LineKind::kLibraryEnd};
  if (is(0, "DECLARE") && (keyword(1, "LIBRARY") || ((is(1, "CUSTOMTYPE") || is(1, "DYNAMIC") ||
                                                      is(1, "STATIC")) &&
                                                     keyword(2, "LIBRARY"))))
    return {LineKind::kLibraryStart};
  return {};
}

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

// Bytes 0x80 to 0x80 + kWords - 1 of the input stand, in a second pass,
// for the words that the recogniser looks for, in several letter cases,
// and for the bytes around them, so that the fuzzer meets routine lines,
// modifiers and library blocks often without having to guess them.
constexpr std::string_view kWords[] = {
    "SUB",     "FUNCTION", "END",   "STATIC",     "PRIVATE", "PUBLIC", "DECLARE", "LIBRARY",
    "DYNAMIC", "CUSTOMTYPE", "Sub", "function",   "End",     "end",    "Static",  "declare",
    " ",       "\t",       "\r\n", "\n",         "\x1A",    "_",      ".",       "(",
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

std::string withWords(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const unsigned index = static_cast<unsigned char>(c) - 0x80u;
    if (index < kWordCount)
      out += kWords[index];
    else
      out += c;
  }
  return out;
}

// Reads `bytes` with a line reader in blocks of `block` bytes from
// pieces of `piece` bytes, and checks every line and what both splitters
// make of it.
void checkSource(std::string_view bytes, std::size_t block, std::size_t piece,
                 const std::string& target) {
  PlainReader plain(bytes);
  PieceSource source(bytes, piece);
  LineReader reader(source, block);
  RoutineSplitter all(SplitRules::everyRoutine());
  RoutineSplitter named(SplitRules::namedRoutines(target));
  bool inLibrary = false;  // between a library block's start and its end, by the plain reading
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
      return;
    }
    if (line != expected) fail("a line differs from the plain reading");
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      fail("a line holds a line end or a NUL");
    const RecognisedLine seen = plainlyRecognised(line);
    if (recogniseLine(line) != seen) fail("a line is not what the plain reading says");
    const bool outsideLibrary = !inLibrary;
    if (inLibrary ? seen.kind == LineKind::kLibraryEnd : seen.kind == LineKind::kLibraryStart)
      inLibrary = !inLibrary;
    for (RoutineSplitter* splitter : {&all, &named}) {
      const bool before = splitter->inRoutine();
      const LineActions actions = splitter->step(line);
      checkActions(actions, before, splitter->inRoutine());
      const bool first = outsideLibrary && seen.kind == LineKind::kFirstLine;
      if (actions.begin && !first) fail("a routine begun by no first line");
      if (splitter == &all && first && !actions.begin) fail("a first line that begins nothing");
      if (actions.end != (outsideLibrary && seen.kind == LineKind::kEndLine && before))
        fail("an end where there is no end line, or an end line that ends nothing");
      if (actions.begin && actions.kind != seen.routine) fail("a routine of the other kind");
    }
  }
  all.finish();
  named.finish();
  if (all.inRoutine() || named.inRoutine()) fail("a routine open after the end");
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

  checkSource(bytes, block, piece, target);
  checkSource(withWords(bytes), block, piece, target);
  return 0;
}
