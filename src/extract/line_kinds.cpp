#include "extract/line_kinds.h"

namespace kestrin {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A byte that continues a word: an ASCII letter, digit, "_" or ".".
bool continuesWord(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '.'; }

// The byte in capitals when it is a letter (clearing bit 5); other bytes
// come out changed too, but never as a capital letter.
char folded(char c) { return static_cast<char>(static_cast<unsigned char>(c) & 0xDF); }

// The position after `keyword` (written in capitals) when the line holds
// it at `at` in any letter case as a whole word; kNone otherwise.
std::size_t wordAt(std::string_view line, std::size_t at, std::string_view keyword) {
  if (at == kNone || line.size() - at < keyword.size()) return kNone;
  for (std::size_t i = 0; i < keyword.size(); ++i)
    // Clearing bit 5 turns a small letter into its capital and keeps a
    // capital: for a letter of the keyword, exactly its two cases match.
    if (folded(line[at + i]) != keyword[i]) return kNone;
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

// Where the statement that begins at `at` ends: at the next ":" outside a
// string (more: another statement follows), or at a comment (' outside a
// string, or REM as the statement's first word) or the line's end.
struct StatementEnd {
  std::size_t at;
  bool more;
};
StatementEnd endOfStatement(std::string_view line, std::size_t at) {
  std::size_t i = skipBlanks(line, at);
  if (wordAt(line, i, "REM") != kNone) return {i, false};
  bool inString = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      inString = !inString;
    } else if (!inString) {
      if (c == ':') return {i, true};
      if (c == '\'') return {i, false};
    }
  }
  return {line.size(), false};
}

// A routine's keyword at `at` (after END and its blanks): its kind.
std::optional<RoutineKind> endKeywordAt(std::string_view line, std::size_t at) {
  if (at == kNone) return std::nullopt;
  struct Keyword {
    std::string_view word;
    RoutineKind kind;
  };
  static constexpr Keyword kKeywords[] = {
      {"SUB", RoutineKind::Sub},
      {"FUNCTION", RoutineKind::Function},
      {"CONSTRUCTOR", RoutineKind::Constructor},
      {"DESTRUCTOR", RoutineKind::Destructor},
      {"OPERATOR", RoutineKind::Operator},
      {"PROPERTY", RoutineKind::Property},
      {"DEF", RoutineKind::Def},
  };
  const char lead = folded(line[at]);
  for (const Keyword& k : kKeywords)
    if (k.word[0] == lead && wordAt(line, at, k.word) != kNone) return k.kind;
  return std::nullopt;
}

// SUB or FUNCTION at `at`: a first line, its name after the keyword's
// blanks, unless "=" follows (the result's assignment).
RecognisedLine procedureAt(std::string_view line, std::size_t at, std::string_view keyword,
                           RoutineKind kind) {
  const std::size_t after = wordAt(line, at, keyword);
  if (after == kNone) return {};
  const std::size_t name = skipBlanks(line, after);
  if (name < line.size() && line[name] == '=') return {};
  return {LineKind::kFirstLine, kind, name};
}

// A line continuation at `at`: "_" ending the line, or followed by a
// blank or a comment.
bool isContinuation(std::string_view line, std::size_t at) {
  return at < line.size() && line[at] == '_' &&
         (at + 1 == line.size() || isBlank(line[at + 1]) || line[at + 1] == '\'');
}

// CONSTRUCTOR, DESTRUCTOR, OPERATOR or PROPERTY at `at`: a first line when
// blanks and a word follow that is not AS and begins with no "=" (but
// OPERATOR = ( or OPERATOR = _, outside a routine only).
RecognisedLine memberAt(std::string_view line, std::size_t at, std::string_view keyword,
                        RoutineKind kind) {
  std::size_t name = nextWord(line, wordAt(line, at, keyword));
  if (name == kNone || wordAt(line, name, "AS") != kNone) return {};
  if (line[name] == '=') {
    if (kind != RoutineKind::Operator) return {};
    const std::size_t next = skipBlanks(line, name + 1);
    if (next == line.size() || (line[next] != '(' && !isContinuation(line, next))) return {};
    return {LineKind::kFirstLine, kind, name, true};
  }
  if (kind == RoutineKind::Property) {
    for (const std::string_view form : {"GET", "LET", "SET"}) {
      const std::size_t after = wordAt(line, name, form);
      if (after != kNone && after < line.size() && isBlank(line[after])) {
        name = skipBlanks(line, after);
        break;
      }
    }
  }
  return {LineKind::kFirstLine, kind, name};
}

// Whether the statement that begins at `at` holds "=" outside a string.
bool statementAssigns(std::string_view line, std::size_t at) {
  const std::size_t end = endOfStatement(line, at).at;
  bool inString = false;
  for (std::size_t i = at; i < end; ++i) {
    if (line[i] == '"') inString = !inString;
    if (line[i] == '=' && !inString) return true;
  }
  return false;
}

// DEF, blanks and a name beginning with FN, the first statement holding
// no "=": a DEF FN block's first line.
RecognisedLine defAt(std::string_view line, std::size_t at) {
  const std::size_t name = nextWord(line, wordAt(line, at, "DEF"));
  if (name == kNone || line.size() - name < 2 || folded(line[name]) != 'F' ||
      folded(line[name + 1]) != 'N' || statementAssigns(line, name))
    return {};
  return {LineKind::kFirstLine, RoutineKind::Def, name};
}

// A routine's keyword at `at`, after the modifiers (DEF only when there
// were none).
RecognisedLine firstLineAt(std::string_view line, std::size_t at, bool afterModifier) {
  switch (folded(line[at])) {
    case 'S':
      return procedureAt(line, at, "SUB", RoutineKind::Sub);
    case 'F':
      return procedureAt(line, at, "FUNCTION", RoutineKind::Function);
    case 'C':
      return memberAt(line, at, "CONSTRUCTOR", RoutineKind::Constructor);
    case 'D':
      if (wordAt(line, at, "DESTRUCTOR") != kNone)
        return memberAt(line, at, "DESTRUCTOR", RoutineKind::Destructor);
      return afterModifier ? RecognisedLine{} : defAt(line, at);
    case 'O':
      return memberAt(line, at, "OPERATOR", RoutineKind::Operator);
    case 'P':
      return memberAt(line, at, "PROPERTY", RoutineKind::Property);
    default:
      return {};
  }
}

// The position after a modifier at `at`; kNone when there is none.
std::size_t modifierAt(std::string_view line, std::size_t at) {
  switch (folded(line[at])) {
    case 'S':
      return wordAt(line, at, "STATIC");
    case 'P':
      if (const std::size_t after = wordAt(line, at, "PRIVATE"); after != kNone) return after;
      return wordAt(line, at, "PUBLIC");
    case 'F':
      return wordAt(line, at, "FRIEND");
    default:
      return kNone;
  }
}

// Any sequence of modifiers, each followed by blanks, then a first line.
RecognisedLine afterModifiers(std::string_view line, std::size_t at) {
  bool afterModifier = false;
  for (std::size_t after = modifierAt(line, at); after != kNone; after = modifierAt(line, at)) {
    at = nextWord(line, after);
    if (at == kNone) return {};
    afterModifier = true;
  }
  return firstLineAt(line, at, afterModifier);
}

// After END and its blanks: a routine's keyword (an end line), DECLARE
// (a library's end) or ASM (an ASM block's end).
RecognisedLine afterEnd(std::string_view line, std::size_t at) {
  if (at == kNone) return {};
  if (const std::optional<RoutineKind> kind = endKeywordAt(line, at))
    return {LineKind::kEndLine, *kind, 0};
  if (wordAt(line, at, "DECLARE") != kNone) return {LineKind::kLibraryEnd};
  if (wordAt(line, at, "ASM") != kNone) return {LineKind::kAsmEnd};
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

// ASM alone, blanks and a comment allowed after it.
RecognisedLine asmAt(std::string_view line, std::size_t at) {
  const std::size_t after = wordAt(line, at, "ASM");
  if (after == kNone) return {};
  const std::size_t rest = skipBlanks(line, after);
  if (rest < line.size() && line[rest] != '\'' && wordAt(line, rest, "REM") == kNone) return {};
  return {LineKind::kAsmStart};
}

}  // namespace

const RoutineKindNames& namesOf(RoutineKind kind) {
  // In the order of RoutineKind.
  static constexpr RoutineKindNames kNames[] = {
      {"SUB", "SUB", "'>  End of Subroutine  <"},
      {"FUNCTION", "FNCT", "'>  End of Function  <"},
      {"CONSTRUCTOR", "CTOR", "'>  End of Constructor  <"},
      {"DESTRUCTOR", "DTOR", "'>  End of Destructor  <"},
      {"OPERATOR", "OPER", "'>  End of Operator  <"},
      {"PROPERTY", "PROP", "'>  End of Property  <"},
      {"DEF", "DEF", "'>  End of Function  <"},
  };
  return kNames[static_cast<std::size_t>(kind)];
}

RecognisedLine recogniseKeywordLine(std::string_view line, std::size_t at) {
  if (line[at] == '/') {
    if (at + 1 < line.size() && line[at + 1] == '\'' && commentDepthAfter(line.substr(at), 0) != 0)
      return {LineKind::kCommentStart};
    return {};
  }
  if (isDigit(line[at])) {
    // A line number: digits, then blanks, then the line's keyword.
    std::size_t after = at;
    while (after < line.size() && isDigit(line[after])) ++after;
    at = nextWord(line, after);
    if (at == kNone || !isLetter(line[at])) return {};
  }
  switch (folded(line[at])) {
    case 'E':
      return afterEnd(line, nextWord(line, wordAt(line, at, "END")));
    case 'D':
      if (const std::size_t after = wordAt(line, at, "DECLARE"); after != kNone)
        return afterDeclare(line, nextWord(line, after));
      return afterModifiers(line, at);
    case 'A':
      return asmAt(line, at);
    default:
      return afterModifiers(line, at);
  }
}

std::optional<RoutineKind> endStatementLast(std::string_view line) {
  std::size_t index = 0;      // of the statement in work
  std::size_t lastIndex = 0;  // of the last one that holds anything but blanks
  std::size_t last = kNone;   // where that one begins
  for (std::size_t at = 0;; ++index) {
    const StatementEnd end = endOfStatement(line, at);
    if (skipBlanks(line, at) < end.at) {
      last = at;
      lastIndex = index;
    }
    if (!end.more) break;
    at = end.at + 1;
  }
  if (last == kNone || lastIndex == 0) return std::nullopt;
  const std::string_view statement = line.substr(0, endOfStatement(line, last).at);
  const std::size_t end = wordAt(statement, skipBlanks(statement, last), "END");
  return endKeywordAt(statement, nextWord(statement, end));
}

std::size_t commentDepthAfter(std::string_view line, std::size_t depth) {
  for (std::size_t i = 0; i + 1 < line.size();) {
    if (line[i] == '/' && line[i + 1] == '\'') {
      ++depth;
      i += 2;
    } else if (line[i] == '\'' && line[i + 1] == '/' && depth != 0) {
      if (--depth == 0) return 0;
      i += 2;
    } else {
      ++i;
    }
  }
  return depth;
}

}  // namespace kestrin
