// The text rules behind routine file names.
#pragma once

#include <string>
#include <string_view>

#include "files/file_names.h"
#include "files/text_encoding.h"

namespace kestrin {

// The longest bare routine name: the part of a file name before ".bas".
inline constexpr std::size_t kBareNameLength = 8;

// Every name a routine file can have, numbered names included: a stem of
// at most kBareNameLength characters and ".bas", in any letter case as
// the directory may hold it.  The stem of a UTF-16 source's routine is
// kBareNameLength characters of UTF-8, up to four bytes each.
inline constexpr NameShape kRoutineFileNames{4 * kBareNameLength + 4, ".bas"};

// The names of a UTF-16 source (whose text the program holds as UTF-8,
// see text_encoding.h) are counted and cut in characters, never cutting
// one in two; those of any other source in bytes, each byte a character
// of code page 437.  `encoding` is the source's below.

// The bytes that end a routine's name on its first line: a blank, a tab,
// "(", ":" (another statement follows) and "'" (a comment).
inline constexpr std::string_view kNameEnds = " \t(:'";

// The routine's whole name, from the rest of its first line after the
// keyword and its blanks: the bytes before the first of kNameEnds.
std::string_view wholeRoutineName(std::string_view rest);

// The bare name that a routine's first line gives, from the same rest:
// its whole name cut to 8 characters.
std::string bareRoutineName(std::string_view rest, TextEncoding encoding = TextEncoding::kBytes);

// The stem of a routine file's name for a bare name: dots removed when
// the bare name has more than 4 characters; "/", "\" and every byte that
// no file name may hold (control bytes, " + , : ; < = > [ ] |) turned
// into "_", so that no routine's name can put its file outside the
// directory it goes into or be refused; "unknown" when nothing is left.
// In a UTF-16 source's name, what is no Unicode character (a surrogate
// alone, an odd last byte) is one "_" too: every file name made from
// such a source is UTF-8.
std::string routineFileStem(std::string_view bare, TextEncoding encoding = TextEncoding::kBytes);

// `name` with "/", "\" and every byte that no file name may hold turned
// into "_", and in a UTF-16 source's name what is no Unicode character
// too (one "_" each).
std::string safeInFileName(std::string_view name, TextEncoding encoding = TextEncoding::kBytes);

// The file name for a bare name: its stem with ".bas" appended.
void turnIntoFileName(std::string& name, TextEncoding encoding = TextEncoding::kBytes);

// The stem with `number` at its end, the stem cut first so that both
// together have at most 8 characters: ReportHe and 2 give ReportH2,
// ReportHe and 10 give Report10, Init and 2 give Init2.
std::string numberedName(std::string_view stem, int number,
                         TextEncoding encoding = TextEncoding::kBytes);

}  // namespace kestrin
