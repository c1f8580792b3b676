// The text rules behind routine file names.
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

// The longest bare routine name: the part of a file name before ".bas".
inline constexpr std::size_t kBareNameLength = 8;

// The bare name that a routine's first line gives, from the rest of the
// line after its keyword: the characters before the first blank, or the
// whole rest when it holds no blank or begins with one; cut to 8.
std::string nameBeforeFirstBlank(std::string_view rest);

// The stem of a routine file's name for a bare name: dots removed when
// the bare name has more than 4 characters; "/", "\" and every byte that
// no file name may hold (control bytes, " + , : ; < = > [ ] |) turned
// into "_", so that no routine's name can put its file outside the
// directory it goes into or be refused; "unknown" when nothing is left.
std::string routineFileStem(std::string_view bare);

// The file name for a bare name: its stem with ".bas" appended.
void turnIntoFileName(std::string& name);

// The stem with `number` at its end, the stem cut first so that both
// together have at most 8 characters: ReportHe and 2 give ReportH2,
// ReportHe and 10 give Report10, Init and 2 give Init2.
std::string numberedName(std::string_view stem, int number);

}  // namespace kestrin
