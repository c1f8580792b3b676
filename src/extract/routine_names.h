// The text rules behind routine file names.
#pragma once

#include <string>
#include <string_view>

#include "files/file_names.h"

namespace kestrin {

// The longest bare routine name: the part of a file name before ".bas".
inline constexpr std::size_t kBareNameLength = 8;

// Every name a routine file can have, numbered names included: a stem of
// at most kBareNameLength characters and ".bas", in any letter case as
// the directory may hold it.
inline constexpr NameShape kRoutineFileNames{kBareNameLength + 4, ".bas"};

// The bytes that end a routine's name on its first line: a blank, a tab,
// "(", ":" (another statement follows) and "'" (a comment).
inline constexpr std::string_view kNameEnds = " \t(:'";

// The routine's whole name, from the rest of its first line after the
// keyword and its blanks: the bytes before the first of kNameEnds.
std::string_view wholeRoutineName(std::string_view rest);

// The bare name that a routine's first line gives, from the same rest:
// its whole name cut to 8 characters.
std::string bareRoutineName(std::string_view rest);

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
