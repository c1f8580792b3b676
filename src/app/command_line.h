#pragma once

#include <string>
#include <vector>

namespace kestrin {

struct Program;

// The command tail as the program keeps it: the arguments joined by
// single blanks, read up to a CR or NUL byte, leading blanks skipped,
// a to z turned into A to Z, and trimmed of blanks at both ends.
std::string commandTailOf(const std::vector<std::string>& args);

// Splits state.commandTail into its file part and the routine name
// (state.targetName) and sets state.entry; a file part without ".bas"
// ends the program with the notice "Bad Filename".  Error trap line 1200.
void parseCommandLine(Program& program);

}  // namespace kestrin
