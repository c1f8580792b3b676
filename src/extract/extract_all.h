#pragma once

#include <string>

namespace kestrin {

struct Program;

// Copies every routine of the source file `name` into a routine file of
// its own, with the progress row, clicks, summary and chime, and returns
// (the driver then ends a command-line run or shows the title again).
void extractAllRoutines(Program& program, const std::string& name);

}  // namespace kestrin
