#include "extract/routine_splitter.h"

#include <algorithm>

#include "basic/basic_text.h"

namespace kestrin {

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
