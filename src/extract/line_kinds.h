// How a source line is told apart: the one recogniser behind both
// extractions, the on-screen routine listing and the listing for scripts,
// so that they never disagree about where a routine begins or ends.
//
// Blanks are blanks and tabs.  A keyword is a whole word in any letter
// case: the byte after it is no ASCII letter, digit, "_" or ".", or the
// line ends there.  A line number (digits, then blanks) may stand before
// any of the lines below but a comment block's start.
// - First line: after any blanks, any sequence of the modifiers STATIC,
//   PRIVATE, PUBLIC and FRIEND, each followed by blanks, then
//   - SUB or FUNCTION, not followed by "=" (blanks between or not: that
//     is the assignment of a function's result);
//   - CONSTRUCTOR, DESTRUCTOR, OPERATOR or PROPERTY, then blanks and a
//     word that is not AS (a TYPE field "Operator AS INTEGER") and does
//     not begin with "=" (an assignment of the result), except that
//     OPERATOR followed by "=" and then "(" or a line continuation "_"
//     defines the "=" operator: that line begins a routine only outside
//     one (onlyOutsideRoutine).  After PROPERTY, GET, LET or SET and
//     blanks may stand before the name;
//   - without a modifier: DEF, blanks and a name beginning with FN, when
//     the line's first statement holds no "=" (the one-line
//     DEF FNTwice (a) = a * 2 defines no block).
//   The routine's name begins at the first byte after the keyword (and
//   GET, LET or SET) that is no blank.
//     SUB Init    Sub Init    "  sub init"    STATIC SUB Init
//     Public Static Sub S ()    Friend Function F    3 SUB CompNames
//     Constructor Stack ()    Operator + (a As T, b As T) As T
//     Property Get Name () As String    DEF FNFact# (X)    SUB (unknown)
// - End line: after any blanks, END, blanks and SUB, FUNCTION,
//   CONSTRUCTOR, DESTRUCTOR, OPERATOR, PROPERTY or DEF.
//     END SUB    End Function    "    end   sub"    END SUB ' done
// - Library start: after any blanks, DECLARE, blanks, optionally
//   CUSTOMTYPE, DYNAMIC or STATIC and blanks, then LIBRARY.  Library end:
//   END, blanks, DECLARE.  A library block only declares: from its start
//   up to and including its end, no line is a first or an end line.
// - ASM start: ASM alone (blanks and a comment may follow); ASM end: END,
//   blanks, ASM.  Inside a routine an ASM block holds machine code: no
//   line in it begins a routine, and only the routine's end line ends it.
// - Comment block start: after any blanks, "/'", where the line leaves
//   that comment open (commentDepthAfter).  The block runs to the line
//   that closes it, and no line in it begins or ends anything.
// The splitter keeps the blocks' state; each line is recognised on its
// own.  None of these: SUBTOTAL = 1, SUBS = 5, FUNCT.KEY = 3, END SUBX,
// END IF, EXIT SUB, DECLARE SUB Beep (), Function = 5, Property$ = "x",
// a REM or a string.
//
// A line's statements are parted by ":" outside double-quoted strings,
// up to a comment (' outside a string, or a statement that is REM).  A
// line whose last statement is an end statement (END IF: END SUB) ends
// the routine that is open; a first line whose last statement is an end
// statement is a routine of one line (endStatementLast).
//
// The usual line costs one look at its first byte that is no blank: only
// S, F, E, P, D, C, O and A (either case), a digit and "/" can begin any
// of these lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrin {

// The kinds of routine: a routine's kind follows its first line, the
// footer's kind its end line.
enum class RoutineKind : std::uint8_t { Sub, Function, Constructor, Destructor, Operator, Property, Def };

// The words that name a kind of routine, in one table so that they never
// drift apart: the first line's keyword in capitals (SUB, FUNCTION,
// CONSTRUCTOR, DESTRUCTOR, OPERATOR, PROPERTY or DEF: --list's second
// field), the routine grid's tag (at most 4 characters, so that an entry,
// the tag, ": " and 8 characters of name, fits its 15 columns), and the
// footer that an end line of the kind brings.
struct RoutineKindNames {
  std::string_view keyword;
  std::string_view gridTag;
  std::string_view footer;
};
const RoutineKindNames& namesOf(RoutineKind kind);

// The keyword of the first line of a routine of `kind`.
inline std::string_view routineKeyword(RoutineKind kind) { return namesOf(kind).keyword; }

// Whether an end line of `kind` ends its routine as END SUB does (the
// one-routine extraction writes an empty line before its footer):
// SUB, CONSTRUCTOR and DESTRUCTOR.
constexpr bool endsLikeSub(RoutineKind kind) {
  return kind == RoutineKind::Sub || kind == RoutineKind::Constructor ||
         kind == RoutineKind::Destructor;
}

enum class LineKind : std::uint8_t {
  kOther,         // none of the kinds below
  kFirstLine,     // begins a routine
  kEndLine,       // ends a routine
  kLibraryStart,  // DECLARE ... LIBRARY: a block of declarations begins
  kLibraryEnd,    // END DECLARE: that block ends
  kAsmStart,      // ASM alone: a block of machine code begins
  kAsmEnd,        // END ASM: that block ends
  kCommentStart,  // "/'" left open: a comment block begins
};

// What a line is, on its own.
struct RecognisedLine {
  LineKind kind = LineKind::kOther;
  // First line: its keyword; end line: the keyword after END, which
  // chooses the footer.
  RoutineKind routine = RoutineKind::Sub;
  // First line: the bytes before the routine's name (the first byte
  // after the keyword that is no blank); the line's length when the
  // keyword ends the line or only blanks follow it.
  std::size_t nameOffset = 0;
  // First line: it begins a routine only when none is open (OPERATOR =
  // followed by "(" or "_", which inside a routine assigns its result).
  bool onlyOutsideRoutine = false;

  bool operator==(const RecognisedLine&) const = default;
};

namespace line_kinds_detail {

enum : std::uint8_t { kPlain = 0, kBlank = 1, kMayBeKeyword = 2 };

// What a line's leading byte can be: a blank (skipped), a byte that can
// begin a line of interest (the first letter of a keyword, a digit of a
// line number, the "/" of a comment block), or anything else.
constexpr std::array<std::uint8_t, 256> leadClasses() {
  std::array<std::uint8_t, 256> classes{};
  classes[' '] = kBlank;
  classes['\t'] = kBlank;
  for (const char c : {'S', 'F', 'E', 'P', 'D', 'C', 'O', 'A'}) {
    classes[static_cast<unsigned char>(c)] = kMayBeKeyword;
    classes[static_cast<unsigned char>(c - 'A' + 'a')] = kMayBeKeyword;
  }
  for (char c = '0'; c <= '9'; ++c) classes[static_cast<unsigned char>(c)] = kMayBeKeyword;
  classes['/'] = kMayBeKeyword;
  return classes;
}
inline constexpr std::array<std::uint8_t, 256> kLeadClasses = leadClasses();

}  // namespace line_kinds_detail

// recogniseLine for a line whose byte at `at`, its first that is no
// blank, may begin a line of interest.
RecognisedLine recogniseKeywordLine(std::string_view line, std::size_t at);

// What `line` is.  Pure: the same line always gives the same answer.
inline RecognisedLine recogniseLine(std::string_view line) {
  using namespace line_kinds_detail;
  const auto* const first = reinterpret_cast<const unsigned char*>(line.data());
  const auto* const end = first + line.size();
  const unsigned char* at = first;
  if (at == end) return {};
  std::uint8_t lead = kLeadClasses[*at];
  while (lead == kBlank) {
    if (++at == end) return {};
    lead = kLeadClasses[*at];
  }
  if (lead == kPlain) [[likely]] return {};
  return recogniseKeywordLine(line, static_cast<std::size_t>(at - first));
}

// Whether the line holds a ":", the one search that the usual line of a
// routine pays for the statement split.  Inline, and for the lines of 16
// to 64 bytes that most lines are, in at most four overlapping compares
// of 16 bytes without a loop: a call to memchr costs such a line more
// than the search itself.
inline bool holdsColon(std::string_view line) {
  const char* const bytes = line.data();
  const std::size_t size = line.size();
#if defined(__SSE2__)
  if (size >= 16 && size <= 64) {
    const __m128i colons = _mm_set1_epi8(':');
    const auto colonsAt = [&](std::size_t at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), colons);
    };
    // [0, 16), [16, 32), [32, 48) as far as the line reaches past them,
    // and its last 16 bytes.
    __m128i found = _mm_or_si128(colonsAt(0), colonsAt(size - 16));
    if (size > 32) found = _mm_or_si128(found, colonsAt(16));
    if (size > 48) found = _mm_or_si128(found, colonsAt(32));
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  if (size >= 16) return std::memchr(bytes, ':', size) != nullptr;
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] == ':') return true;
  return false;
}

// Where the name begins on a routine's first line (see nameOffset); the
// line's length for a line that is no first line, which names nothing.
inline std::size_t routineNameOffset(std::string_view firstLine) {
  const RecognisedLine seen = recogniseLine(firstLine);
  return seen.kind == LineKind::kFirstLine ? seen.nameOffset : firstLine.size();
}

// When the line has two statements or more and its last one that holds
// anything but blanks is an end statement (END, blanks and a routine's
// keyword, as on an end line), that statement's keyword; else nothing.
//   END IF: END SUB    NEXT: End Function ' done    SUB K: DO: LOOP: END SUB
// Not: PRINT ": END SUB"    x = 1 ' : END SUB    x = 1: REM : END SUB
std::optional<RoutineKind> endStatementLast(std::string_view line);

// The depth of nested comment blocks after `line`, when `depth` of them
// were open before it: each "/'" opens one more, each "'/" closes one,
// read from the left (neither overlapping the last); once the depth is
// back at 0 the rest of the line is no comment, and 0 is given.
std::size_t commentDepthAfter(std::string_view line, std::size_t depth);

}  // namespace kestrin
