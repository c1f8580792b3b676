#include "extract/line_kinds.h"

namespace kestrin {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A byte that continues a word: an ASCII letter, digit, "_" or ".".
bool continuesWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

// The position after `keyword` (written in capitals) when the line holds
// it at `at` in any letter case as a whole word; kNone otherwise.
std::size_t wordAt(std::string_view line, std::size_t at, std::string_view keyword) {
  if (line.size() - at < keyword.size()) return kNone;
  for (std::size_t i = 0; i < keyword.size(); ++i)
    // Clearing bit 5 turns a small letter into its capital and keeps a
    // capital: for a letter of the keyword, exactly its two cases match.
    if ((static_cast<unsigned char>(line[at + i]) & 0xDF) != static_cast<unsigned char>(keyword[i]))
      return kNone;
  const std::size_t after = at + keyword.size();
  return after < line.size() && continuesWord(line[after]) ? kNone : after;
}

// The first position at or after `at` that holds no blank.
std::size_t skipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && isBlank(line[at])) ++at;
  return at;
}

// The position of the next word after a word that ended at `after`, when
// at least one blank parts them; kNone when none does or the line ends.
std::size_t nextWord(std::string_view line, std::size_t after) {
  if (after == kNone) return kNone;
  const std::size_t next = skipBlanks(line, after);
  return next == after || next == line.size() ? kNone : next;
}

// SUB or FUNCTION at `at`: a first line, its name after the keyword's
// blanks.
RecognisedLine firstLineAt(std::string_view line, std::size_t at) {
  if (at == kNone) return {};
  RecognisedLine seen{LineKind::kFirstLine, RoutineKind::Sub, 0};
  std::size_t after = wordAt(line, at, "SUB");
  if (after == kNone) {
    after = wordAt(line, at, "FUNCTION");
    if (after == kNone) return {};
    seen.routine = RoutineKind::Function;
  }
  seen.nameOffset = skipBlanks(line, after);
  return seen;
}

// After END and its blanks: SUB or FUNCTION (an end line), or DECLARE
// (a library's end).
RecognisedLine afterEnd(std::string_view line, std::size_t at) {
  if (at == kNone) return {};
  if (wordAt(line, at, "SUB") != kNone) return {LineKind::kEndLine, RoutineKind::Sub, 0};
  if (wordAt(line, at, "FUNCTION") != kNone) return {LineKind::kEndLine, RoutineKind::Function, 0};
  if (wordAt(line, at, "DECLARE") != kNone) return {LineKind::kLibraryEnd};
  return {};
}

// After DECLARE and its blanks: LIBRARY, or CUSTOMTYPE, DYNAMIC or STATIC,
// blanks and LIBRARY (a library's start).
RecognisedLine afterDeclare(std::string_view line, std::size_t at) {
  if (at == kNone) return {};
  for (const std::string_view form : {"CUSTOMTYPE", "DYNAMIC", "STATIC"}) {
    if (const std::size_t after = wordAt(line, at, form); after != kNone) {
      at = nextWord(line, after);
      break;
    }
  }
  if (at == kNone || wordAt(line, at, "LIBRARY") == kNone) return {};
  return {LineKind::kLibraryStart};
}

}  // namespace

RecognisedLine recogniseKeywordLine(std::string_view line, std::size_t at) {
  switch (static_cast<unsigned char>(line[at]) & 0xDF) {
    case 'S':
      if (const std::size_t after = wordAt(line, at, "STATIC"); after != kNone)
        return firstLineAt(line, nextWord(line, after));
      return firstLineAt(line, at);
    case 'P':
      for (const std::string_view modifier : {"PRIVATE", "PUBLIC"})
        if (const std::size_t after = wordAt(line, at, modifier); after != kNone)
          return firstLineAt(line, nextWord(line, after));
      return {};
    case 'F':
      return firstLineAt(line, at);
    case 'E':
      return afterEnd(line, nextWord(line, wordAt(line, at, "END")));
    case 'D':
      return afterDeclare(line, nextWord(line, wordAt(line, at, "DECLARE")));
    default:
      return {};
  }
}

}  // namespace kestrin
