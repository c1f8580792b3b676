#pragma once

#include <string>

namespace kestrin {

struct Program;

// Copies only the routines whose first line holds state.targetName.
// Lines 1400 to 1495.
void extractNamedRoutine(Program& program, const std::string& name);

// The shell is told that no routine of the source `name` holds
// state.targetName ("demo.bas: no SUB or FUNCTION holds ZZZ"), and the
// run's status becomes 1.
void reportNotFound(Program& program, const std::string& name);

}  // namespace kestrin
