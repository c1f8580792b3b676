#include "extract/module_split.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "basic/utf8.h"
#include "extract/routine_names.h"
#include "extract/routine_splitter.h"
#include "extract/script_listing.h"
#include "files/file_names.h"
#include "files/line_reader.h"

namespace kestrin {
namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kNul = 0;
constexpr char kEndOfText = 26;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The longest module name before its number and ".bas": room for ten
// digits and the extension within the 255 bytes of a file name.
constexpr std::size_t kLongestStem = 240;

// Whether `line` (its NULs left out) begins, after its blanks, with the
// preprocessor's #include, in any letter case.
bool usesPreprocessorInclude(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at == line.size() || line[at] != '#') [[likely]]
    return false;
  constexpr std::string_view kWord = "include";
  if (line.size() - at - 1 < kWord.size()) return false;
  for (std::size_t i = 0; i < kWord.size(); ++i)
    if ((line[at + 1 + i] | 0x20) != kWord[i]) return false;
  return true;
}

}  // namespace

struct ModuleSplitter::State {
  RoutineSplitter splitter{SplitRules::everyRoutine()};
  std::size_t longLine;
  explicit State(std::size_t longest) : longLine(longest) {}
  // The line a block cut, kept until its end comes; past longLine, where
  // the sink reads again, without its NUL bytes but its first four
  // (`away`): its bytes stay in the source, `carryFrom` on, `carryBytes`
  // of them.
  std::string carry;
  bool away = false;
  std::uint64_t carryFrom = 0;
  std::uint64_t carryBytes = 0;
  // Where the block in work begins in the source.
  std::uint64_t fed = 0;
  std::string withoutNuls;
  // The last line's line end, for a routine that the next line cuts short
  // (CR LF at most).
  char lastLineEnd[2] = {};
  std::size_t lastLineEndLength = 0;
  std::string_view lastEnd() const { return {lastLineEnd, lastLineEndLength}; }
  bool open = false;
  bool firstLine = true;
  // Byte 26 began a line: everything from it on is the rest of the program.
  bool stopped = false;
  // Bytes for the sink, gathered while they follow each other.
  std::string_view pending;
};

ModuleSplitter::ModuleSplitter(ModuleSink& sink, std::size_t longLine)
    : sink_(sink), state_(std::make_unique<State>(longLine)) {}
ModuleSplitter::~ModuleSplitter() = default;

void ModuleSplitter::emit(std::string_view bytes) {
  State& s = *state_;
  if (!s.pending.empty() && s.pending.data() + s.pending.size() == bytes.data()) {
    s.pending = {s.pending.data(), s.pending.size() + bytes.size()};
    return;
  }
  flushPending();
  s.pending = bytes;
}

void ModuleSplitter::flushPending() {
  State& s = *state_;
  if (!s.pending.empty()) sink_.bytes(s.pending);
  s.pending = {};
}

void ModuleSplitter::emitLine(std::string_view line) {
  State& s = *state_;
  if (!s.away || line.data() != s.carry.data()) {
    emit(line);
    return;
  }
  flushPending();
  sink_.bytesAgain(s.carryFrom, s.carryBytes);
}

void ModuleSplitter::keepCut(const char* from, const char* to) {
  State& s = *state_;
  s.carryBytes += static_cast<std::uint64_t>(to - from);
  if (s.away) {
    const std::size_t had = s.carry.size();
    s.carry.resize(had + static_cast<std::size_t>(to - from));
    const auto kept = std::remove_copy(from, to, s.carry.begin() + static_cast<std::ptrdiff_t>(had), kNul);
    s.carry.resize(static_cast<std::size_t>(kept - s.carry.begin()));
    return;
  }
  s.carry.append(from, to);
  if (s.carry.size() > s.longLine && sink_.readsAgain()) [[unlikely]] {
    // The first four bytes stay as they are, for the byte order mark and
    // a byte 26 behind it.
    const auto head = s.carry.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, s.carry.size()));
    s.carry.erase(std::remove(head, s.carry.end(), kNul), s.carry.end());
    s.away = true;
  }
}

void ModuleSplitter::dropCut() {
  State& s = *state_;
  s.carry.clear();
  s.away = false;
  s.carryBytes = 0;
}

void ModuleSplitter::takeLine(std::string_view line, std::size_t contentLength, bool mayHoldNuls) {
  State& s = *state_;
  std::string_view text = line.substr(0, contentLength);
  if (mayHoldNuls && std::memchr(text.data(), kNul, text.size()) != nullptr) [[unlikely]] {
    s.withoutNuls.resize(text.size());
    const auto kept = std::remove_copy(text.begin(), text.end(), s.withoutNuls.begin(), kNul);
    s.withoutNuls.resize(static_cast<std::size_t>(kept - s.withoutNuls.begin()));
    text = s.withoutNuls;
  }
  // A UTF-8 byte order mark as the source's first three bytes is no part
  // of the text, as the line reader reads it: the first line is what
  // follows it, and a byte 26 right after it ends the text at once.  Its
  // bytes go where the line goes.
  if (s.firstLine) [[unlikely]] {
    s.firstLine = false;
    if (line.starts_with(kUtf8Mark)) {
      text.remove_prefix(kUtf8Mark.size());
      if (line.size() > kUtf8Mark.size() && line[kUtf8Mark.size()] == kEndOfText) {
        s.stopped = true;
        emitLine(line);
        return;
      }
    }
  }
  if (style_ == IncludeStyle::kMetacommand && usesPreprocessorInclude(text))
    style_ = IncludeStyle::kPreprocessor;
  const LineActions actions = s.splitter.step(text);
  // A routine begun while one is open cuts that one short before this line.
  if (actions.begin) endOpenRoutine(s.lastEnd());
  if (actions.begin) {
    flushPending();
    sink_.routineBegins(text);
    s.open = true;
  }
  emitLine(line);
  const std::string_view lineEnd = line.substr(contentLength);
  if (actions.end) endOpenRoutine(lineEnd);
  s.lastLineEndLength = std::min(lineEnd.size(), sizeof s.lastLineEnd);
  std::memcpy(s.lastLineEnd, lineEnd.data(), s.lastLineEndLength);
}

namespace {

// The first CR or LF in [from, end), NUL bytes passed over (`nuls` set
// when there were any); `end` when none.
const char* lineEndIn(const char* from, const char* end, bool& nuls) {
  const char* stop = LineReader::findLineByte(from, end);
  while (stop != end && *stop == kNul) {
    nuls = true;
    // A run of NUL bytes is passed over at once.
    stop = LineReader::findLineByte(LineReader::skipNuls(stop + 1, end), end);
  }
  return stop;
}

// Where the next line after a line end at `stop` begins: past a CR LF
// or a lone CR or LF.  nullptr when the block cuts the line: no line end
// in it (`stop` is `end`), or a CR last, whose LF may come next.
const char* nextLineAt(const char* stop, const char* end) {
  if (stop == end || (*stop == kCr && stop + 1 == end)) return nullptr;
  return stop + ((*stop == kCr && stop[1] == kLf) ? 2 : 1);
}

}  // namespace

const char* ModuleSplitter::takePlainLines(const char* at, const char* const end) {
  State& s = *state_;
  const char* const start = at;
  const char refused = s.splitter.refusedByte();
  const char* lastEnd = nullptr;
  while (at != end && *at != kEndOfText) {
    // The line search stops at `refused` too: such a line goes by takeLine.
    const char* const stop = LineReader::findLineByteOr(refused, at, end);
    if (stop == end || (*stop != kCr && *stop != kLf)) break;
    const char* const next = nextLineAt(stop, end);
    if (next == nullptr) break;
    const std::string_view text(at, static_cast<std::size_t>(stop - at));
    if (!s.splitter.passesUnchangedUnlessRefused(text) ||
        (style_ == IncludeStyle::kMetacommand && usesPreprocessorInclude(text)))
      break;
    lastEnd = stop;
    at = next;
  }
  if (at == start) return at;
  emit({start, static_cast<std::size_t>(at - start)});
  s.lastLineEndLength = static_cast<std::size_t>(at - lastEnd);
  std::memcpy(s.lastLineEnd, lastEnd, s.lastLineEndLength);
  return at;
}

void ModuleSplitter::endOpenRoutine(std::string_view lineEnd) {
  State& s = *state_;
  if (!s.open) return;
  flushPending();
  sink_.routineEnds(lineEnd);
  s.open = false;
}

void ModuleSplitter::feed(std::string_view block) {
  State& s = *state_;
  const char* const end = block.data() + block.size();
  const char* at = block.data();
  if (s.stopped) {
    emit(block);
    flushPending();
    s.fed += block.size();
    return;
  }
  if (!s.carry.empty()) {
    // The line a block cut ends in this one: a CR kept last takes an LF
    // right behind it along.
    if (s.carry.back() == kCr) {
      if (at != end && *at == kLf) {
        keepCut(at, at + 1);
        ++at;
      }
      if (at == end && s.carry.back() == kCr) {  // no byte after the CR yet
        s.fed += block.size();
        return;
      }
    } else {
      bool nuls = false;
      const char* const next = nextLineAt(lineEndIn(at, end, nuls), end);
      if (next == nullptr) {
        keepCut(at, end);
        s.fed += block.size();
        return;
      }
      keepCut(at, next);
      at = next;
    }
    const std::size_t endLength = s.carry.ends_with("\r\n") ? 2 : 1;
    takeLine(s.carry, s.carry.size() - endLength, true);
    flushPending();  // before the carry, which the bytes may be, goes
    dropCut();
    if (s.stopped) [[unlikely]] {
      emit({at, static_cast<std::size_t>(end - at)});
      flushPending();
      s.fed += block.size();
      return;
    }
  }
  while (at != end) {
    if (*at == kEndOfText) {
      // The end-of-file mark: what follows is no line.
      endOpenRoutine(s.lastEnd());
      s.stopped = true;
      emit({at, static_cast<std::size_t>(end - at)});
      break;
    }
    // The lines that change nothing, most of a source, a stretch at a time.
    if (!s.firstLine) [[likely]] {
      if (const char* const after = takePlainLines(at, end); after != at) {
        at = after;
        continue;
      }
    }
    bool nuls = false;
    const char* const stop = lineEndIn(at, end, nuls);
    const char* const next = nextLineAt(stop, end);
    if (next == nullptr) {
      s.carryFrom = s.fed + static_cast<std::uint64_t>(at - block.data());
      keepCut(at, end);
      break;
    }
    takeLine({at, static_cast<std::size_t>(next - at)}, static_cast<std::size_t>(stop - at), nuls);
    at = next;
    if (s.stopped) [[unlikely]] {
      emit({at, static_cast<std::size_t>(end - at)});
      break;
    }
  }
  flushPending();
  s.fed += block.size();
}

void ModuleSplitter::finish() {
  State& s = *state_;
  if (!s.carry.empty()) {
    // The text's last line: ended by a CR alone, or by nothing.
    takeLine(s.carry, s.carry.size() - (s.carry.back() == kCr ? 1 : 0), true);
    flushPending();
    dropCut();
  }
  endOpenRoutine(s.lastEnd());
  s.splitter.finish();
}

namespace {

// The split's spans, counted from the bytes as the sink is given them.
class SpanRecorder : public ModuleSink {
 public:
  explicit SpanRecorder(ModuleSplit& split) : split_(split) {}
  void routineBegins(std::string_view firstLine) override {
    ModuleSpan& routine = split_.routines.emplace_back();
    routine.begin = offset_;
    routine.firstLine.assign(firstLine);
  }
  void bytes(std::string_view bytes) override { offset_ += bytes.size(); }
  bool readsAgain() const override { return true; }
  void bytesAgain(std::uint64_t offset, std::uint64_t count) override {
    // Given again where they stand, and nowhere else.
    if (offset != offset_) split_.inOrder = false;
    offset_ += static_cast<std::size_t>(count);
  }
  void routineEnds(std::string_view lineEnd) override {
    split_.routines.back().lineEndAt = offset_ - lineEnd.size();
    split_.routines.back().end = offset_;
  }

 private:
  ModuleSplit& split_;
  std::size_t offset_ = 0;
};

}  // namespace

ModuleSplit splitIntoModules(std::string_view source, std::size_t blockSize, std::size_t longLine) {
  ModuleSplit split;
  SpanRecorder recorder(split);
  ModuleSplitter splitter(recorder, longLine);
  if (blockSize == 0) blockSize = std::max<std::size_t>(source.size(), 1);
  for (std::size_t at = 0; at < source.size(); at += blockSize)
    splitter.feed(source.substr(at, blockSize));
  splitter.finish();
  split.style = splitter.style();
  return split;
}

std::string includeLine(IncludeStyle style, std::string_view fileName) {
  std::string line = style == IncludeStyle::kPreprocessor ? "#include \"" : "'$INCLUDE: '";
  line += fileName;
  line += style == IncludeStyle::kPreprocessor ? '"' : '\'';
  return line;
}

std::string moduleStem(std::string_view firstLine, TextEncoding encoding) {
  const std::string_view name = listedRoutineName(firstLine);
  std::string stem = safeInFileName(
      isUtf16(encoding) ? utf8::charactersWithin(name, kLongestStem) : name.substr(0, kLongestStem),
      encoding);
  if (stem.empty()) stem = "unknown";
  return stem;
}

std::string mainProgramText(std::string_view source, const ModuleSplit& split,
                            const std::vector<std::string>& fileNames) {
  std::size_t kept = source.size();
  for (const ModuleSpan& routine : split.routines) kept -= routine.lineEndAt - routine.begin;
  std::string text;
  text.reserve(kept + split.routines.size() * 32);
  std::size_t from = 0;
  for (std::size_t i = 0; i < split.routines.size(); ++i) {
    const ModuleSpan& routine = split.routines[i];
    text.append(source.substr(from, routine.begin - from));
    text += includeLine(split.style, fileNames[i]);
    text.append(source.substr(routine.lineEndAt, routine.end - routine.lineEndAt));
    from = routine.end;
  }
  text.append(source.substr(from));
  return text;
}

}  // namespace kestrin
