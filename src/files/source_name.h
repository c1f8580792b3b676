#pragma once

namespace kestrin {

struct Program;

// Checks state.candidateName (length, characters, ".bas" at the end) and
// whether a non-empty file of that name exists; sets state.badName and
// state.fileFound.  Error trap line 200.
void validateSourceName(Program& program);

}  // namespace kestrin
