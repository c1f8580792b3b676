// The module split: a source's bytes taken apart into its routines and
// the rest of the program, so that the program can be built again from
// the pieces (kestrin --modules).  Pure: it reads the bytes it is given
// and nothing else.
//
// The routines are those the routine splitter finds (routine_splitter.h),
// line by line, by the one recogniser: a routine runs from its first line
// to its end line, or, where no end line comes, to the line before the
// next first line, or to the end of the text.  Lines end as the line
// reader ends them: CR LF, CR alone or LF alone; NUL bytes are left out
// of the line the splitter sees, and byte 26 where a line would begin
// ends the text (what follows is no line, and stays in the rest of the
// program).
//
// A routine's span is its bytes exactly as they stand, its last line's
// line end included (none when the text ends on that line), NUL bytes
// and all.  Replacing each span by an include line that ends as the span
// ended, and each include line back by its span, gives the source again
// byte for byte.
//
// The bytes are taken as a text of one byte a character (code page 437,
// UTF-8).  A UTF-16 source reaches the split as UTF-8 already (its input
// channel reads it so, FileChannels::readBytes), and its files are
// written back in its encoding by their output channels
// (extract_modules.cpp): nothing here knows UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_encoding.h"

namespace kestrin {

// How the program says which file to include.
enum class IncludeStyle {
  kMetacommand,  // '$INCLUDE: 'NAME.bas'   (QBasic, QB64, FreeBASIC's -lang qb)
  kPreprocessor, // #include "NAME.bas"     (FreeBASIC)
};

// What the split makes of the bytes it is fed, told as they come.  Every
// byte of the source reaches bytes() exactly once, in order: between
// routineBegins and routineEnds it belongs to that routine's module,
// else to the rest of the program.
class ModuleSink {
 public:
  virtual ~ModuleSink() = default;
  // A routine begins with the next bytes; `firstLine` is its first line,
  // its NUL bytes left out, without its line end.
  virtual void routineBegins(std::string_view firstLine) = 0;
  virtual void bytes(std::string_view bytes) = 0;
  // The routine's last bytes have come; `lineEnd` is its last line's
  // line end ("\r\n", "\r", "\n", or empty at the end of the text).
  virtual void routineEnds(std::string_view lineEnd) = 0;
  // Whether the sink can take bytes by where they stand in the source
  // (bytesAgain), reading them again itself: the splitter then keeps no
  // more of a long line than it needs to recognise it.
  virtual bool readsAgain() const { return false; }
  // As bytes(), for the `count` bytes that stand from `offset` of the
  // source on (offsets count from the first byte fed).
  virtual void bytesAgain(std::uint64_t offset, std::uint64_t count) {
    static_cast<void>(offset);
    static_cast<void>(count);
  }
};

// The split over a stream of bytes, in blocks of any size: a line that a
// block cuts is kept until its end comes.  The sink is given the bytes of
// each block in as few pieces as the routines allow, most of them views
// into the block itself.  A cut line longer than `longLine` bytes, where
// the sink reads again, is kept without its NUL bytes (but its first
// four), and its bytes are given by where they stand (bytesAgain): a line
// of gigabytes of NUL bytes costs no memory.
class ModuleSplitter {
 public:
  static constexpr std::size_t kLongLine = std::size_t{1} << 20;
  explicit ModuleSplitter(ModuleSink& sink, std::size_t longLine = kLongLine);
  ~ModuleSplitter();
  ModuleSplitter(const ModuleSplitter&) = delete;
  ModuleSplitter& operator=(const ModuleSplitter&) = delete;

  void feed(std::string_view block);
  // The end of the text: the line still kept, and the routine still open.
  void finish();
  // #include when a line read so far, after its blanks, begins with
  // #include in any letter case (the program already uses it).
  IncludeStyle style() const { return style_; }

 private:
  // One whole line: its bytes and where its line end begins; whether NUL
  // bytes may stand in it.  For the cut line kept without its NUL bytes,
  // `line` is what is kept.
  void takeLine(std::string_view line, std::size_t contentLength, bool mayHoldNuls);
  // Takes the whole lines from `at` on, before `end`, that change nothing
  // (the splitter would pass them unchanged, and none is a first
  // #include while the style may still change), as takeLine would take
  // each, and returns where the first line it did not take begins.  Only
  // lines without NUL bytes, each ending inside the block.
  const char* takePlainLines(const char* at, const char* end);
  // The line's bytes to the sink: `line` itself, or for the cut line kept
  // without its NUL bytes, its bytes where they stand.
  void emitLine(std::string_view line);
  // Bytes of the cut line, from this block, kept.
  void keepCut(const char* from, const char* to);
  // The cut line is done with.
  void dropCut();
  // The routine that is open, if one is, ends with `lineEnd`.
  void endOpenRoutine(std::string_view lineEnd);
  void emit(std::string_view bytes);
  void flushPending();

  ModuleSink& sink_;
  struct State;
  std::unique_ptr<State> state_;
  IncludeStyle style_ = IncludeStyle::kMetacommand;
};

// Where one routine stands in its source, in bytes.
struct ModuleSpan {
  std::size_t begin = 0;
  // Where its last line's line end begins (CR LF, CR, LF; `end` when the
  // text ends on that line).
  std::size_t lineEndAt = 0;
  std::size_t end = 0;
  // The routine's first line, its NUL bytes left out, without its line
  // end: the line its name is taken from.
  std::string firstLine;
};

struct ModuleSplit {
  std::vector<ModuleSpan> routines;  // in the order they stand
  IncludeStyle style = IncludeStyle::kMetacommand;
  // Whether every byte given again by where it stands (bytesAgain) was
  // the next one of the source.
  bool inOrder = true;
};

// The split of a whole source, fed in blocks of `blockSize` bytes (0:
// all at once).
ModuleSplit splitIntoModules(std::string_view source, std::size_t blockSize = 0,
                             std::size_t longLine = ModuleSplitter::kLongLine);

// The include line for the module file `fileName`, without a line end.
std::string includeLine(IncludeStyle style, std::string_view fileName);

// The module file's name for a routine whose first line is `firstLine`
// (without ".bas"): the routine's whole name in its letter case, up to
// the first byte that ends a name (routine_names.h); every byte that no
// file name may hold here ("/", "\", control bytes, " + , : ; < = > [ ]
// |) turned into "_"; cut to a length that any file system takes with a
// number and ".bas" after it; "unknown" when nothing is left.  A UTF-16
// source's name (in UTF-8) is cut between characters, and what is no
// character in it is "_" too (safeInFileName).
std::string moduleStem(std::string_view firstLine, TextEncoding encoding = TextEncoding::kBytes);

// The rest of the program: `source` with each routine's span replaced by
// the include line for its file, `fileNames[i]` for routines[i], ended as
// the span ended.
std::string mainProgramText(std::string_view source, const ModuleSplit& split,
                            const std::vector<std::string>& fileNames);

}  // namespace kestrin
