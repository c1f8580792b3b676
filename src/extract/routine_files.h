#pragma once

#include <string_view>

namespace kestrin {

struct Program;

// Routine files: the name taken from a routine's first line (in
// state.currentLine), the file opened on state.outputChannel, the header.
void openSubFile(Program& program);       // lines 900, 910, 950, 970
void openFunctionFile(Program& program);  // lines 800, 820, 850
void makeOutputName(Program& program);    // line 300
void writeRoutineHeader(Program& program, std::string_view firstLine);

}  // namespace kestrin
