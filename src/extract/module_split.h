// The module split: a source's bytes taken apart into its routines and
// the rest of the program, so that the program can be built again from
// the pieces (kestrin --modules).  Pure: it reads the bytes it is given
// and nothing else.
//
// The routines are those the routine splitter finds (routine_splitter.h),
// line by line, by the one recogniser: a routine runs from its first line
// to its end line, or, where no end line comes, to the line before the
// next first line, or to the end of the text.  Lines end as the line
// reader ends them: CR LF, CR alone or LF alone; NUL bytes are left out
// of the line the splitter sees, and byte 26 where a line would begin
// ends the text (what follows is no line, and stays in the rest of the
// program).
//
// A routine's span is its bytes exactly as they stand, its last line's
// line end included (none when the text ends on that line), NUL bytes
// and all.  Replacing each span by an include line that ends as the span
// ended, and each include line back by its span, gives the source again
// byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Where one routine stands in its source, in bytes.
struct ModuleSpan {
  std::size_t begin = 0;
  // Where its last line's line end begins (CR LF, CR, LF; `end` when the
  // text ends on that line).
  std::size_t lineEndAt = 0;
  std::size_t end = 0;
  // The routine's first line, its NUL bytes left out, without its line
  // end: the line its name is taken from.
  std::string firstLine;
};

// How the program says which file to include.
enum class IncludeStyle {
  kMetacommand,  // '$INCLUDE: 'NAME.bas'   (QBasic, QB64, FreeBASIC's -lang qb)
  kPreprocessor, // #include "NAME.bas"     (FreeBASIC)
};

struct ModuleSplit {
  std::vector<ModuleSpan> routines;  // in the order they stand
  // #include when a line of the source, after its blanks, begins with
  // #include in any letter case (the program already uses it).
  IncludeStyle style = IncludeStyle::kMetacommand;
};

ModuleSplit splitIntoModules(std::string_view source);

// The include line for the module file `fileName`, without a line end.
std::string includeLine(IncludeStyle style, std::string_view fileName);

// The module file's name for a routine whose first line is `firstLine`
// (without ".bas"): the routine's whole name in its letter case, up to
// the first byte that ends a name (routine_names.h); every byte that no
// file name may hold here ("/", "\", control bytes, " + , : ; < = > [ ]
// |) turned into "_"; cut to a length that any file system takes with a
// number and ".bas" after it; "unknown" when nothing is left.
std::string moduleStem(std::string_view firstLine);

// The rest of the program: `source` with each routine's span replaced by
// the include line for its file, `fileNames[i]` for routines[i], ended as
// the span ended.
std::string mainProgramText(std::string_view source, const ModuleSplit& split,
                            const std::vector<std::string>& fileNames);

}  // namespace kestrin
