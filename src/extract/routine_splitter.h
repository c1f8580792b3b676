// The routine splitter: fed a source's lines one by one, it says what an
// extraction does with each of them -- where a routine begins, which
// lines belong to it, where and how it ends -- and nothing else: it
// writes nothing, opens nothing and draws nothing.
//
// Each line is told apart by the one recogniser (line_kinds.h): a first
// line, an end line, the start or end of a block (a library's
// declarations, an ASM block, a comment block), or any other line.  A
// first line is written as the routine file's header and then emptied,
// so the copy step writes it as the empty line 2 of the file.  From a
// library block's start up to and including its end, and from a comment
// block's start to the line that closes it, no line begins or ends
// anything; in an ASM block (inside a routine) only the routine's end
// line acts, ending the block and the routine.  Inside a routine the
// blocks' lines are copied like any line.  A line that holds a ":" and
// begins nothing ends the routine open when its last statement is an end
// statement (copied first); a first line whose last statement is one is
// a routine of one line.
//
// The two extractions differ only in their rules (SplitRules): which
// first lines are wanted, and whether an empty line goes before the
// footer that an END SUB line brings.  In both, an end line acts only
// while a routine is open; a first line that is not wanted is an
// ordinary line (copied inside a routine, passed over outside one).
#pragma once

#include <cstdint>
#include <string_view>

#include "extract/line_kinds.h"

namespace kestrin {

// What the copy step writes to the routine file in work.
enum class CopiedLine : std::uint8_t {
  kNothing,    // no routine is open (or the line just ended one)
  kLine,       // the line as read, a body line
  kEmptyLine,  // the emptied first line: line 2 of the routine file
};

// What to do with one line, in this order:
//   1. closeUnended: close the routine file still open (its routine had
//      no end line) without a footer;
//   2. begin: count a routine of `kind` and open its routine file, whose
//      header is made from this line as read;
//   3. copy: write what `copy` says to the routine file in work;
//   4. end: write an empty line first when emptyLineBeforeFooter, then
//      the footer of `endKind` (the end line's kind, not the routine's:
//      an END FUNCTION line ends a SUB with the function footer), and
//      close the routine file.
// closeUnended holds only with begin.  begin and end both hold on a
// routine of one line (SUB K: DO: LOOP: END SUB): header, empty line,
// footer.  end with the line copied before it is a line whose last
// statement ends the routine (END IF: END SUB).
struct LineActions {
  bool closeUnended = false;
  bool begin = false;
  bool end = false;
  bool emptyLineBeforeFooter = false;
  RoutineKind kind = RoutineKind::Sub;     // begin: the routine's
  RoutineKind endKind = RoutineKind::Sub;  // end: the footer's
  CopiedLine copy = CopiedLine::kNothing;

  bool operator==(const LineActions&) const = default;
};

struct SplitRules {
  // The first lines wanted: every one when empty; else only those whose
  // capitalised form (a to z turned into A to Z) holds this text.
  std::string_view target;
  // An empty line before the footer that an END SUB, END CONSTRUCTOR or
  // END DESTRUCTOR line brings (the named extraction writes one; the
  // other end lines never have it).
  bool emptyLineBeforeSubFooter = false;

  // The extraction of all routines.
  static SplitRules everyRoutine() { return {}; }
  // The extraction of the routines whose first line holds `target`
  // (which must outlive the splitter).
  static SplitRules namedRoutines(std::string_view target) { return {target, true}; }
};

class RoutineSplitter {
 public:
  explicit RoutineSplitter(SplitRules rules = SplitRules::everyRoutine()) : rules_(rules) {}

  // The actions for the next line of the source.  Cheap: no allocation
  // and, for most lines, one look at their first byte that is no blank;
  // inside a routine, one search for a ":" more.
  LineActions step(std::string_view line) {
    if (inBlock_) [[unlikely]] return stepInBlock(line);
    const RecognisedLine seen = recogniseLine(line);
    if (seen.kind == LineKind::kOther) [[likely]] {
      if (inRoutine_ && holdsColon(line)) [[unlikely]] return statementsOf(line);
      return ordinaryLine();
    }
    return stepOnKeyword(line, seen);
  }

  // Whether step would only copy `line` (inside a routine) or pass it
  // over (outside one), and change nothing: no block is open, the line
  // holds no refusedByte() and begins and ends nothing.  A caller may
  // take such lines without asking step for each.
  bool passesUnchanged(std::string_view line) const {
    return !(inRoutine_ && holdsColon(line)) && passesUnchangedUnlessRefused(line);
  }
  // The byte that keeps any line that holds it from going on unchanged:
  // inside a routine ":" (the line's last statement may end the
  // routine), outside one NUL, which no line holds.
  char refusedByte() const { return inRoutine_ ? ':' : '\0'; }
  // passesUnchanged for a line known not to hold refusedByte(), for a
  // caller whose line search looks for that byte too.
  bool passesUnchangedUnlessRefused(std::string_view line) const {
    return !inBlock_ && recogniseLine(line).kind == LineKind::kOther;
  }

  // The end of the source: true when a routine file is still open (its
  // routine had no end line), to be closed without a footer.  The
  // splitter is then ready for another source.
  bool finish() {
    const bool unended = inRoutine_;
    inRoutine_ = false;
    inLibrary_ = false;
    inAsm_ = false;
    commentDepth_ = 0;
    inBlock_ = false;
    return unended;
  }

  // Whether a routine is open: its lines are being copied.
  bool inRoutine() const { return inRoutine_; }

 private:
  // step for a line of one of the kinds that matter, outside any block.
  LineActions stepOnKeyword(std::string_view line, const RecognisedLine& seen);
  // step for a line inside a block (a comment, a library, an ASM block).
  LineActions stepInBlock(std::string_view line);
  // What a line of one of the kinds that matter does, the blocks' state
  // moved on; inBlock_ is left to the callers.
  LineActions actionsOnKeyword(std::string_view line, const RecognisedLine& seen);
  // step for a line that begins nothing and holds a ":": it ends the open
  // routine when its last statement is an end statement.
  LineActions statementsOf(std::string_view line);
  LineActions ordinaryLine() const {
    LineActions actions;
    actions.copy = inRoutine_ ? CopiedLine::kLine : CopiedLine::kNothing;
    return actions;
  }
  bool wanted(std::string_view firstLine) const {
    return rules_.target.empty() || holdsTarget(firstLine);
  }
  // The search in the capitalised line, capitalising as it compares.
  bool holdsTarget(std::string_view firstLine) const;

  LineActions beginRoutine(std::string_view line, RoutineKind kind);
  // Ends the open routine with the footer of `kind`; `copyLine`: the
  // line is its last body line.
  LineActions endRoutine(RoutineKind kind, bool copyLine);

  SplitRules rules_;
  bool inRoutine_ = false;
  bool inLibrary_ = false;  // between a library block's start and its end
  bool inAsm_ = false;      // in a routine, between ASM and its end
  std::size_t commentDepth_ = 0;  // the comment blocks open
  // Whether any of the three blocks above is open, so that the usual
  // line, outside them all, tests one flag.
  bool inBlock_ = false;
};

}  // namespace kestrin
