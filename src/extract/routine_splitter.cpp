#include "extract/routine_splitter.h"

#include <algorithm>

#include "basic/basic_text.h"

namespace kestrin {

LineActions RoutineSplitter::stepOnKeyword(std::string_view line) {
  if (beginsSub(line)) {
    if (wanted(line)) return beginRoutine(RoutineKind::Sub);
  } else if (beginsFunction(line)) {
    if (wanted(line)) return beginRoutine(RoutineKind::Function);
  } else if (inRoutine_) {
    if (endsSub(line)) return endRoutine(RoutineKind::Sub, rules_.emptyLineBeforeSubFooter);
    if (endsFunction(line)) return endRoutine(RoutineKind::Function, false);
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
