#include "extract/routine_splitter.h"

#include <algorithm>

#include "basic/basic_text.h"

namespace kestrin {

LineActions RoutineSplitter::stepOnKeyword(std::string_view line, const RecognisedLine& seen) {
  if (inLibrary_) {
    // Declarations: nothing begins or ends before the block's end.
    if (seen.kind == LineKind::kLibraryEnd) inLibrary_ = false;
    return ordinaryLine();
  }
  switch (seen.kind) {
    case LineKind::kLibraryStart:
      inLibrary_ = true;
      break;
    case LineKind::kFirstLine:
      if (wanted(line)) return beginRoutine(seen.routine);
      break;
    case LineKind::kEndLine:
      if (inRoutine_)
        return endRoutine(seen.routine,
                          seen.routine == RoutineKind::Sub && rules_.emptyLineBeforeSubFooter);
      break;
    default:
      break;
  }
  return ordinaryLine();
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
