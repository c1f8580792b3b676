#pragma once

#include <string>

namespace kestrin {

struct Program;

// Copies only the routines whose first line holds state.targetName.
// Lines 1400 to 1495.
void extractNamedRoutine(Program& program, const std::string& name);

}  // namespace kestrin
