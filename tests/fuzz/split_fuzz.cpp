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
//   by word, says it is, its name where that reading puts it, and its
//   last statement what a plain split into statements says;
// - the splitter's actions keep their rules (an unended routine is
//   closed only as another begins, an end comes only inside a routine or
//   on a routine of one line, ...) and are, line by line, those of a
//   plain reading of the splitter's rules: the blocks (libraries, ASM,
//   nested comments), the routine open, the statements;
// - the split into modules finds the routines of that plain reading, each
//   span from its first line's first byte to its last line's end, the
//   same whatever blocks the bytes come in and however long a line it
//   keeps whole, and its main file with each include line replaced by its
//   span is the source byte for byte.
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
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/basic_error.h"
#include "extract/module_split.h"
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
// said: a UTF-8 byte order mark as the first three bytes is no part of
// the text, CR, LF and CR LF end a line, NUL is dropped, byte 26 where a
// line would begin ends the text (atEnd is asked only there).
class PlainReader {
 public:
  explicit PlainReader(std::string_view bytes)
      : bytes_(bytes), i_(bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0) {}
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
  std::size_t i_;
};

// The recogniser's rules read plainly, word by word: the line in
// capitals (a to z only) cut into its words, the runs of bytes that are
// no blank or tab.  A line number, a modifier, END, DECLARE, DEF and
// CONSTRUCTOR, DESTRUCTOR, OPERATOR and PROPERTY are words of their own
// (a blank follows them); a keyword SUB, FUNCTION, LIBRARY or ASM begins
// its word, and what follows it there is no letter, digit, "_" or ".".
struct Word {
  std::string text;
  std::size_t at;
};

std::vector<Word> wordsOf(std::string_view line) {
  std::vector<Word> words;
  for (std::size_t i = 0; i < line.size();) {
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

bool continues(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

bool beginsWithKeyword(std::string_view text, std::string_view keyword) {
  if (!text.starts_with(keyword)) return false;
  return text.size() == keyword.size() || !continues(text[keyword.size()]);
}

// The routine keywords of first and end lines, and their kinds.
struct KindWord {
  const char* word;
  RoutineKind kind;
};
constexpr KindWord kKindWords[] = {
    {"SUB", RoutineKind::Sub},           {"FUNCTION", RoutineKind::Function},
    {"CONSTRUCTOR", RoutineKind::Constructor}, {"DESTRUCTOR", RoutineKind::Destructor},
    {"OPERATOR", RoutineKind::Operator}, {"PROPERTY", RoutineKind::Property},
    {"DEF", RoutineKind::Def},
};

const KindWord* kindWordOf(std::string_view text) {
  for (const KindWord& k : kKindWords)
    if (beginsWithKeyword(text, k.word)) return &k;
  return nullptr;
}

// The statements of a line, plainly: parted by ":" outside strings, up
// to a ' outside a string or a statement whose first word is REM.
std::vector<std::string> statementsOf(std::string_view line) {
  std::vector<std::string> statements(1);
  bool inString = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    std::string& statement = statements.back();
    if (!inString && statement.find_first_not_of(" \t") == std::string::npos) {
      const std::vector<Word> w = wordsOf(line.substr(i));
      if (!w.empty() && w[0].at == 0 && beginsWithKeyword(w[0].text, "REM")) break;
    }
    if (c == '"') inString = !inString;
    if (!inString && c == ':') {
      statements.emplace_back();
      continue;
    }
    if (!inString && c == '\'') break;
    statement += c;
  }
  return statements;
}

// The kind of the last statement that holds anything but blanks, when it
// is an end statement and not the first.
std::optional<RoutineKind> plainEndStatementLast(std::string_view line) {
  const std::vector<std::string> statements = statementsOf(line);
  for (std::size_t i = statements.size(); i-- > 0;) {
    const std::vector<Word> w = wordsOf(statements[i]);
    if (w.empty()) continue;
    if (i == 0 || w.size() < 2 || w[0].text != "END") return std::nullopt;
    if (const KindWord* k = kindWordOf(w[1].text)) return k->kind;
    return std::nullopt;
  }
  return std::nullopt;
}

// Nested comment blocks, counted plainly.
std::size_t plainDepth(std::string_view line, std::size_t depth) {
  std::size_t i = 0;
  while (i + 1 < line.size()) {
    const std::string_view two = line.substr(i, 2);
    if (two == "/'") {
      ++depth;
      i += 2;
    } else if (two == "'/" && depth > 0) {
      --depth;
      if (depth == 0) return 0;
      i += 2;
    } else {
      ++i;
    }
  }
  return depth;
}

RecognisedLine plainlyRecognised(std::string_view line) {
  const std::vector<Word> w = wordsOf(line);
  const auto word = [&](std::size_t i) -> const Word* { return i < w.size() ? &w[i] : nullptr; };
  const auto is = [&](std::size_t i, const char* text) { return word(i) && w[i].text == text; };
  const auto keyword = [&](std::size_t i, const char* text) {
    return word(i) && beginsWithKeyword(w[i].text, text);
  };
  if (w.empty()) return {};
  if (w[0].text.starts_with("/'")) {
    if (plainDepth(line.substr(w[0].at), 0) > 0) return {LineKind::kCommentStart};
    return {};
  }
  std::size_t k = 0;
  if (w[0].text.find_first_not_of("0123456789") == std::string::npos) {
    // A line number: the line's keyword follows.
    if (!word(1) || !(w[1].text[0] >= 'A' && w[1].text[0] <= 'Z')) return {};
    k = 1;
  }
  if (is(k, "END") && word(k + 1)) {
    if (const KindWord* kind = kindWordOf(w[k + 1].text)) return {LineKind::kEndLine, kind->kind, 0};
    if (keyword(k + 1, "DECLARE")) return {LineKind::kLibraryEnd};
    if (keyword(k + 1, "ASM")) return {LineKind::kAsmEnd};
    return {};
  }
  if (is(k, "DECLARE"))
    return keyword(k + 1, "LIBRARY") || ((is(k + 1, "CUSTOMTYPE") || is(k + 1, "DYNAMIC") ||
                                          is(k + 1, "STATIC")) &&
                                         keyword(k + 2, "LIBRARY"))
               ? RecognisedLine{LineKind::kLibraryStart}
               : RecognisedLine{};
  if (keyword(k, "ASM")) {
    const std::string_view rest = std::string_view(w[k].text).substr(3);
    if (rest.empty() ? !word(k + 1) || w[k + 1].text[0] == '\'' || keyword(k + 1, "REM")
                     : rest[0] == '\'')
      return {LineKind::kAsmStart};
    return {};
  }
  bool modified = false;
  while (is(k, "STATIC") || is(k, "PRIVATE") || is(k, "PUBLIC") || is(k, "FRIEND")) {
    ++k;
    modified = true;
  }
  if (!word(k)) return {};
  const KindWord* kind = kindWordOf(w[k].text);
  if (!kind) return {};
  const std::size_t length = std::strlen(kind->word);
  // The name: the rest of the keyword's word, else the next word.
  const std::size_t name =
      w[k].text.size() > length ? w[k].at + length : word(k + 1) ? w[k + 1].at : line.size();
  switch (kind->kind) {
    case RoutineKind::Sub:
    case RoutineKind::Function:
      if (name < line.size() && line[name] == '=') return {};
      return {LineKind::kFirstLine, kind->kind, name};
    case RoutineKind::Def: {
      if (modified || w[k].text != "DEF" || !word(k + 1) || !w[k + 1].text.starts_with("FN"))
        return {};
      const std::string first = statementsOf(line.substr(name))[0];
      bool inString = false;
      for (const char c : first) {
        if (c == '"') inString = !inString;
        if (c == '=' && !inString) return {};
      }
      return {LineKind::kFirstLine, RoutineKind::Def, name};
    }
    default: {
      // CONSTRUCTOR, DESTRUCTOR, OPERATOR, PROPERTY: a word of their own.
      if (w[k].text != kind->word || !word(k + 1) || keyword(k + 1, "AS")) return {};
      const std::string& next = w[k + 1].text;
      if (next[0] == '=') {
        if (kind->kind != RoutineKind::Operator) return {};
        const std::string after = next.size() > 1 ? next.substr(1) : word(k + 2) ? w[k + 2].text : "";
        const bool continued = after == "_" || after.starts_with("_'");
        if (after.empty() || (after[0] != '(' && !continued)) return {};
        return {LineKind::kFirstLine, RoutineKind::Operator, name, true};
      }
      if (kind->kind == RoutineKind::Property && (next == "GET" || next == "LET" || next == "SET") &&
          w[k + 1].at + 3 < line.size())
        return {LineKind::kFirstLine, RoutineKind::Property, word(k + 2) ? w[k + 2].at : line.size()};
      return {LineKind::kFirstLine, kind->kind, name};
    }
  }
}

// The splitter's rules read plainly, for one splitter: the blocks, the
// routine open, what each line does.
class PlainSplitter {
 public:
  explicit PlainSplitter(std::string target, bool emptyLineBeforeSub)
      : target_(std::move(target)), emptyLineBeforeSub_(emptyLineBeforeSub) {}

  LineActions step(std::string_view line) {
    const RecognisedLine seen = plainlyRecognised(line);
    if (commentDepth_ > 0) {
      commentDepth_ = plainDepth(line, commentDepth_);
      return ordinary();
    }
    if (seen.kind == LineKind::kCommentStart) {
      commentDepth_ = plainDepth(line, 0);
      return ordinary();
    }
    if (inLibrary_) {
      if (seen.kind == LineKind::kLibraryEnd) inLibrary_ = false;
      return ordinary();
    }
    if (inAsm_) {
      if (seen.kind == LineKind::kEndLine) {
        inAsm_ = false;
        return end(seen.routine, false);
      }
      if (seen.kind == LineKind::kAsmEnd) inAsm_ = false;
      return ordinary();
    }
    if (seen.kind == LineKind::kLibraryStart) {
      inLibrary_ = true;
      return ordinary();
    }
    if (seen.kind == LineKind::kAsmStart) {
      inAsm_ = inRoutine_;
      return ordinary();
    }
    if (seen.kind == LineKind::kEndLine) return inRoutine_ ? end(seen.routine, false) : ordinary();
    if (seen.kind == LineKind::kFirstLine && !(seen.onlyOutsideRoutine && inRoutine_) && wanted(line)) {
      LineActions actions;
      actions.closeUnended = inRoutine_;
      actions.begin = true;
      actions.kind = seen.routine;
      actions.copy = CopiedLine::kEmptyLine;
      inRoutine_ = true;
      if (const std::optional<RoutineKind> last = plainEndStatementLast(line)) {
        actions.end = true;
        actions.endKind = *last;
        inRoutine_ = false;
      }
      return actions;
    }
    if (inRoutine_)
      if (const std::optional<RoutineKind> last = plainEndStatementLast(line)) return end(*last, true);
    return ordinary();
  }

  bool inRoutine() const { return inRoutine_; }

 private:
  LineActions ordinary() const {
    LineActions actions;
    actions.copy = inRoutine_ ? CopiedLine::kLine : CopiedLine::kNothing;
    return actions;
  }
  LineActions end(RoutineKind kind, bool copied) {
    LineActions actions;
    actions.end = true;
    actions.endKind = kind;
    actions.emptyLineBeforeFooter =
        emptyLineBeforeSub_ && (kind == RoutineKind::Sub || kind == RoutineKind::Constructor ||
                                kind == RoutineKind::Destructor);
    actions.copy = copied ? CopiedLine::kLine : CopiedLine::kNothing;
    inRoutine_ = false;
    return actions;
  }
  bool wanted(std::string_view line) const {
    std::string upper(line);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return upper.find(target_) != std::string::npos;
  }

  std::string target_;
  bool emptyLineBeforeSub_;
  bool inRoutine_ = false;
  bool inLibrary_ = false;
  bool inAsm_ = false;
  std::size_t commentDepth_ = 0;
};

void checkActions(const LineActions& actions, bool wasInRoutine) {
  if (actions.closeUnended && !(actions.begin && wasInRoutine)) fail("an unended routine closed out of turn");
  if (actions.end && !actions.begin && !wasInRoutine) fail("an end outside a routine");
  if (actions.begin && actions.copy != CopiedLine::kEmptyLine) fail("a first line without its empty line");
  if (actions.emptyLineBeforeFooter && !(actions.end && endsLikeSub(actions.endKind)))
    fail("an empty line before a footer that is no SUB's");
}

// Bytes 0x80 to 0x80 + kWords - 1 of the input stand, in a second pass,
// for the words that the recogniser looks for, in several letter cases,
// and for the bytes around them, so that the fuzzer meets routine lines,
// modifiers, statements and blocks often without having to guess them.
constexpr std::string_view kWords[] = {
    "SUB",     "FUNCTION", "END",   "STATIC",     "PRIVATE", "PUBLIC", "DECLARE", "LIBRARY",
    "DYNAMIC", "CUSTOMTYPE", "Sub", "function",   "End",     "end",    "Static",  "declare",
    " ",       "\t",       "\r\n", "\n",         "\x1A",    "_",      ".",       "(",
    "CONSTRUCTOR", "Destructor", "operator", "PROPERTY", "Get", "LET", "FRIEND", "DEF",
    "FN",      "Asm",      "AS",    "REM",        ":",       "'",      "/'",      "'/",
    "=",       "\"",       "10 ",   "END SUB",    "End If: End Sub", "SET",
    "\xEF\xBB\xBF",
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

// A text that stands whole in memory, as a mapped source does: the
// reader reads it where it stands, a window of `block` bytes at a time.
class WholeText : public ByteSource {
 public:
  explicit WholeText(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char*, std::size_t) override { return 0; }  // only an empty text is read
  std::span<const char> wholeText() override { return {bytes_.data(), bytes_.size()}; }

 private:
  std::string_view bytes_;
};

// Reads `bytes` with a line reader in blocks of `block` bytes from
// pieces of `piece` bytes (`inMemory`: the text whole in memory, read a
// window of `block` bytes at a time), and checks every line and what
// both splitters make of it.  With `stretches`, the lines that both
// splitters would pass unchanged are taken as the reader's stretches of
// them wherever it has such a stretch, as an extraction takes them: the
// same lines, each one copied or passed over.
void checkSource(std::string_view bytes, std::size_t block, std::size_t piece,
                 const std::string& target, bool stretches, bool inMemory) {
  PlainReader plain(bytes);
  PieceSource pieces(bytes, piece);
  WholeText whole(bytes);
  LineReader reader(inMemory ? static_cast<ByteSource&>(whole) : pieces, block);
  RoutineSplitter all(SplitRules::everyRoutine());
  RoutineSplitter named(SplitRules::namedRoutines(target));
  PlainSplitter plainAll("", false);
  PlainSplitter plainNamed(target, true);
  static std::string line;
  static std::string expected;
  const auto checkLine = [&](bool inStretch) {
    if (line != expected) fail("a line differs from the plain reading");
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      fail("a line holds a line end or a NUL");
    if (recogniseLine(line) != plainlyRecognised(line)) fail("a line is not what the plain reading says");
    if (endStatementLast(line) != plainEndStatementLast(line))
      fail("a line's last statement is not what the plain reading says");
    for (auto [splitter, model] : {std::pair{&all, &plainAll}, std::pair{&named, &plainNamed}}) {
      const bool before = splitter->inRoutine();
      const LineActions actions = splitter->step(line);
      checkActions(actions, before);
      if (actions != model->step(line)) fail("a line does not do what the plain reading says");
      if (splitter->inRoutine() != model->inRoutine()) fail("a routine open where the plain reading has none");
      if (inStretch && (actions.begin || actions.end || actions.closeUnended ||
                        actions.copy != (before ? CopiedLine::kLine : CopiedLine::kNothing)))
        fail("a line taken in a stretch does more than go on unchanged");
    }
  };
  for (;;) {
    if (reader.atEnd() != plain.atEnd()) fail("the end differs from the plain reading");
    if (plain.atEnd()) break;
    const std::string_view stretch =
        stretches ? reader.nextPlainLines(all.refusedByte(), [&](std::string_view text) {
          return all.passesUnchangedUnlessRefused(text) && named.passesUnchanged(text);
        })
                  : std::string_view();
    if (!stretch.empty()) {
      const std::string_view lineEnd = reader.lineEnd() == LineEnd::Lf ? "\n" : "\r\n";
      for (std::size_t at = 0; at < stretch.size();) {
        const std::size_t stop = stretch.find(lineEnd, at);
        if (stop == std::string_view::npos) fail("a stretch of lines ends inside a line");
        if (plain.atEnd()) fail("a stretch of lines goes past the end");
        plain.next(expected);
        line.assign(stretch.substr(at, stop - at));
        at = stop + lineEnd.size();
        checkLine(true);
      }
      continue;
    }
    plain.next(expected);
    try {
      reader.readLine(line);
    } catch (const BasicError& e) {
      if (e.errorNumber() != 5 || expected.size() <= LineReader::kMaxLine) fail("an unexpected error");
      return;
    }
    checkLine(false);
  }
  all.finish();
  named.finish();
  if (all.inRoutine() || named.inRoutine()) fail("a routine open after the end");
}

// The split into modules, against the line rules said plainly: each
// routine's span runs from its first line's first byte to its last
// line's end, the routines found line by line by the plain reading of
// the splitter's rules; the spans are the same whatever blocks the
// bytes come in; and the main file with each include line replaced by
// its span is the source again.
void checkModules(std::string_view bytes, std::size_t block) {
  std::vector<ModuleSpan> expected;
  PlainSplitter model("", false);
  const bool marked = bytes.starts_with("\xEF\xBB\xBF");
  std::size_t at = 0;
  std::size_t lastContentEnd = 0;  // the line before's line end
  std::size_t lastNext = 0;
  bool open = false;
  const auto close = [&](std::size_t lineEndAt, std::size_t end) {
    if (!open) return;
    expected.back().lineEndAt = lineEndAt;
    expected.back().end = end;
    open = false;
  };
  std::string text;
  // A byte order mark is no part of the text, as for the line reader
  // (its bytes stand in the first line's span).
  for (;;) {
    std::size_t i = at == 0 && marked ? 3 : at;
    if (i >= bytes.size() || bytes[i] == 26) break;
    text.clear();
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
      if (bytes[i] != '\0') text += bytes[i];
      ++i;
    }
    const std::size_t contentEnd = i;
    if (i < bytes.size()) i += (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    const LineActions actions = model.step(text);
    if (actions.begin) {
      close(lastContentEnd, lastNext);
      expected.push_back({at, 0, 0, text});
      open = true;
    }
    if (actions.end) close(contentEnd, i);
    lastContentEnd = contentEnd;
    lastNext = i;
    at = i;
  }
  close(lastContentEnd, lastNext);
  // What follows the text (a byte 26 and on) stays in the program; a
  // routine left open ends with the line before.

  const ModuleSplit whole = splitIntoModules(bytes);
  const ModuleSplit inBlocks = splitIntoModules(bytes, block);
  // Every cut line past 3 bytes kept without its NUL bytes, its bytes
  // given by where they stand.
  const ModuleSplit longLines = splitIntoModules(bytes, block, 3);
  if (!longLines.inOrder) fail("a long line's bytes are not given where they stand");
  for (const ModuleSplit* split : {&whole, &inBlocks, &longLines}) {
    if (split->routines.size() != expected.size()) fail("the split finds other routines than the plain reading");
    for (std::size_t r = 0; r < expected.size(); ++r) {
      const ModuleSpan& got = split->routines[r];
      const ModuleSpan& want = expected[r];
      if (got.begin != want.begin || got.lineEndAt != want.lineEndAt || got.end != want.end ||
          got.firstLine != want.firstLine)
        fail("a routine's span is not where the plain reading puts it");
    }
    if (split->style != whole.style) fail("the include lines' form depends on the blocks");
  }
  std::vector<std::string> names;
  for (std::size_t r = 0; r < expected.size(); ++r) names.push_back("\x01" + std::to_string(r) + ".bas");
  const std::string main = mainProgramText(bytes, whole, names);
  // Put back by the spans' own places in the main file: each include line
  // stands where its routine stood, the kept bytes between them unchanged.
  std::string back;
  std::size_t from = 0;
  std::size_t inMain = 0;
  for (std::size_t r = 0; r < expected.size(); ++r) {
    const ModuleSpan& span = expected[r];
    const std::size_t kept = span.begin - from;
    if (main.compare(inMain, kept, bytes.substr(from, kept)) != 0) fail("the main file changed a kept byte");
    back.append(bytes.substr(from, kept));
    inMain += kept;
    const std::string include = includeLine(whole.style, names[r]);
    if (main.compare(inMain, include.size(), include) != 0) fail("no include line where a routine stood");
    inMain += include.size() + (span.end - span.lineEndAt);
    back.append(bytes.substr(span.begin, span.end - span.begin));
    from = span.end;
  }
  back.append(bytes.substr(from));
  if (main.substr(inMain) != bytes.substr(from)) fail("the main file's end is not the source's");
  if (back != bytes) fail("the pieces put back are not the source");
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

  // Read one line at a time; a stretch at a time where it can; and so
  // from the text whole in memory.
  for (const auto& [stretches, inMemory] : {std::pair{false, false}, {true, false}, {true, true}}) {
    checkSource(bytes, block, piece, target, stretches, inMemory);
    checkSource(withWords(bytes), block, piece, target, stretches, inMemory);
  }
  checkModules(bytes, block);
  checkModules(withWords(bytes), block);
  return 0;
}
