// How a source line is told apart: the one recogniser behind both
// extractions, the on-screen routine listing and the listing for scripts,
// so that they never disagree about where a routine begins or ends.
//
// Blanks are blanks and tabs.  A keyword is a whole word in any letter
// case: the byte after it is no ASCII letter, digit, "_" or ".", or the
// line ends there.
// - First line: after any blanks, optionally STATIC, PRIVATE or PUBLIC
//   and blanks, then SUB or FUNCTION.  The routine's name begins at the
//   first byte after the keyword that is no blank.
//     SUB Init    Sub Init    "  sub init"    STATIC SUB Init
//     Private Function Max% (a%, b%)    SUB    (no name: "unknown")
// - End line: after any blanks, END, blanks, SUB or FUNCTION.
//     END SUB    End Function    "    end   sub"    END SUB ' done
// - Library start: after any blanks, DECLARE, blanks, optionally
//   CUSTOMTYPE, DYNAMIC or STATIC and blanks, then LIBRARY.  Library end:
//   END, blanks, DECLARE.  A library block only declares: from its start
//   up to and including its end, no line is a first or an end line (the
//   splitter keeps that state; each line is recognised on its own).
// None of these: SUBTOTAL = 1, SUBS = 5, FUNCT.KEY = 3, END SUBX,
// END IF, EXIT SUB, DECLARE SUB Beep (), a REM or a string.
//
// The usual line costs one look at its first byte that is no blank: only
// S, F, E, P and D (either case) can begin any of these lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrin {

// The two kinds of routine: a routine's kind follows its first line, the
// footer's kind its end line.
enum class RoutineKind : std::uint8_t { Sub, Function };

enum class LineKind : std::uint8_t {
  kOther,         // none of the kinds below
  kFirstLine,     // begins a routine
  kEndLine,       // ends a routine
  kLibraryStart,  // DECLARE ... LIBRARY: a block of declarations begins
  kLibraryEnd,    // END DECLARE: that block ends
};

// What a line is, on its own.
struct RecognisedLine {
  LineKind kind = LineKind::kOther;
  // First line: the keyword (SUB or FUNCTION); end line: the keyword
  // after END, which chooses the footer.
  RoutineKind routine = RoutineKind::Sub;
  // First line: the bytes before the routine's name (the first byte
  // after the keyword that is no blank); the line's length when the
  // keyword ends the line or only blanks follow it.
  std::size_t nameOffset = 0;

  bool operator==(const RecognisedLine&) const = default;
};

namespace line_kinds_detail {

enum : std::uint8_t { kPlain = 0, kBlank = 1, kMayBeKeyword = 2 };

// What a line's leading byte can be: a blank (skipped), the first letter
// of a keyword that can begin a line of interest, or anything else.
constexpr std::array<std::uint8_t, 256> leadClasses() {
  std::array<std::uint8_t, 256> classes{};
  classes[' '] = kBlank;
  classes['\t'] = kBlank;
  for (const char c : {'S', 'F', 'E', 'P', 'D'}) {
    classes[static_cast<unsigned char>(c)] = kMayBeKeyword;
    classes[static_cast<unsigned char>(c - 'A' + 'a')] = kMayBeKeyword;
  }
  return classes;
}
inline constexpr std::array<std::uint8_t, 256> kLeadClasses = leadClasses();

}  // namespace line_kinds_detail

// recogniseLine for a line whose byte at `at`, its first that is no
// blank, may begin a keyword.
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

// Where the name begins on a routine's first line (see nameOffset); the
// line's length for a line that is no first line, which names nothing.
inline std::size_t routineNameOffset(std::string_view firstLine) {
  const RecognisedLine seen = recogniseLine(firstLine);
  return seen.kind == LineKind::kFirstLine ? seen.nameOffset : firstLine.size();
}

}  // namespace kestrin
