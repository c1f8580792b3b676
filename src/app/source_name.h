#pragma once

#include <string_view>

namespace kestrin {

// What validateSourceName accepts, in words, for a run that ends on a
// refused name.
constexpr std::string_view kSourceNameRule =
    "a source name has at most 12 characters, only letters, digits, \".\" and \"_\", "
    "and ends in \".bas\"; rename the file or link it to such a name (ln -s)";

struct Program;

// A refused source name told to the shell: "NAME: reason", then the rule
// that a source name follows; the run's status becomes 1.
void tellRefusal(Program& program, std::string_view name, std::string_view reason);

// Checks state.candidateName (length, characters, ".bas" at the end) and
// whether a non-empty file of that name exists; sets state.badName and
// state.fileFound.  Error trap line 200.
void validateSourceName(Program& program);

}  // namespace kestrin
