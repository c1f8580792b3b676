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

// One source of a run of several (kestrin --each): `operand` is a file
// part alone, with no routine name; state.commandTail and state.entry as
// parseCommandLine leaves them.  An operand that is empty (or blanks
// alone, or cut to nothing by a CR) is refused as a failure of the run.
// Line 1200.
void parseSourceOperand(Program& program, const std::string& operand);

// The first argument names its source file exactly as given (see
// namesSourceAsGiven): state.entry is that argument, state.sourceAsGiven
// 1, state.commandTail not empty, and the other arguments make the
// routine name (a slash before it or not), as parseCommandLine takes it.
// Line 1200.
void takeSourceAsGiven(Program& program, const std::vector<std::string>& args);

}  // namespace kestrin
