#pragma once

namespace kestrin {

struct Program;

// Splits state.commandTail into its file part and the routine name
// (state.targetName) and sets state.entry; a file part without ".bas"
// ends the program with the notice "Bad Filename".  Error trap line 1200.
void parseCommandLine(Program& program);

}  // namespace kestrin
