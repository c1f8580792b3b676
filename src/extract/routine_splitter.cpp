#include "extract/routine_splitter.h"

#include <algorithm>

#include "basic/basic_text.h"

namespace kestrin {

LineActions RoutineSplitter::stepOnKeyword(std::string_view line, const RecognisedLine& seen) {
  const LineActions actions = actionsOnKeyword(line, seen);
  inBlock_ = commentDepth_ != 0 || inLibrary_ || inAsm_;
  return actions;
}

LineActions RoutineSplitter::stepInBlock(std::string_view line) {
  LineActions actions;
  if (commentDepth_ != 0) {
    commentDepth_ = commentDepthAfter(line, commentDepth_);
    actions = ordinaryLine();
  } else if (const RecognisedLine seen = recogniseLine(line); seen.kind != LineKind::kOther) {
    actions = actionsOnKeyword(line, seen);
  } else {
    actions = ordinaryLine();
  }
  inBlock_ = commentDepth_ != 0 || inLibrary_ || inAsm_;
  return actions;
}

LineActions RoutineSplitter::actionsOnKeyword(std::string_view line, const RecognisedLine& seen) {
  if (seen.kind == LineKind::kCommentStart) {
    // Anywhere, in every other block too: what the comment holds is no code.
    commentDepth_ = commentDepthAfter(line, 0);
    return ordinaryLine();
  }
  if (inLibrary_) {
    // Declarations: nothing begins or ends before the block's end.
    if (seen.kind == LineKind::kLibraryEnd) inLibrary_ = false;
    return ordinaryLine();
  }
  if (inAsm_) {
    // Machine code: only END ASM and the routine's end line act.
    if (seen.kind == LineKind::kAsmEnd) inAsm_ = false;
    if (seen.kind != LineKind::kEndLine) return ordinaryLine();
    inAsm_ = false;
  }
  switch (seen.kind) {
    case LineKind::kLibraryStart:
      inLibrary_ = true;
      return ordinaryLine();
    case LineKind::kAsmStart:
      // Outside a routine, ASM alone is a call, and opens nothing.
      if (inRoutine_) inAsm_ = true;
      return ordinaryLine();
    case LineKind::kFirstLine:
      if ((!seen.onlyOutsideRoutine || !inRoutine_) && wanted(line))
        return beginRoutine(line, seen.routine);
      break;
    case LineKind::kEndLine:
      if (inRoutine_) return endRoutine(seen.routine, false);
      return ordinaryLine();
    default:
      break;
  }
  // An ordinary line after all (a first line not taken, END ASM outside
  // its block): its statements may still end the routine.
  if (inRoutine_ && holdsColon(line))
    return statementsOf(line);
  return ordinaryLine();
}

LineActions RoutineSplitter::statementsOf(std::string_view line) {
  if (const std::optional<RoutineKind> kind = endStatementLast(line)) return endRoutine(*kind, true);
  return ordinaryLine();
}

LineActions RoutineSplitter::beginRoutine(std::string_view line, RoutineKind kind) {
  LineActions actions;
  actions.closeUnended = inRoutine_;
  actions.begin = true;
  actions.kind = kind;
  actions.copy = CopiedLine::kEmptyLine;
  inRoutine_ = true;
  if (holdsColon(line)) {
    if (const std::optional<RoutineKind> endKind = endStatementLast(line)) {
      // A routine of one line: header, empty line, footer, and no second
      // empty line before a SUB's footer.
      actions.end = true;
      actions.endKind = *endKind;
      inRoutine_ = false;
    }
  }
  return actions;
}

LineActions RoutineSplitter::endRoutine(RoutineKind kind, bool copyLine) {
  LineActions actions;
  actions.end = true;
  actions.emptyLineBeforeFooter = endsLikeSub(kind) && rules_.emptyLineBeforeSubFooter;
  actions.endKind = kind;
  actions.copy = copyLine ? CopiedLine::kLine : CopiedLine::kNothing;
  inRoutine_ = false;
  return actions;
}

// A plain search for a piece of text, as in the capitalised copy of the
// line, without making the copy: each byte of the line is capitalised as
// it is compared.  The target is compared as given.
bool RoutineSplitter::holdsTarget(std::string_view firstLine) const {
  const std::string_view target = rules_.target;
  return std::search(firstLine.begin(), firstLine.end(), target.begin(), target.end(),
                     [](char lineByte, char targetByte) {
                       return upperLetter(lineByte) == targetByte;
                     }) != firstLine.end();
}

}  // namespace kestrin
