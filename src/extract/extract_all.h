#pragma once

#include <string>

namespace kestrin {

struct Program;

// Copies every routine of the source file `name` into a routine file of
// its own, with the progress row, clicks, summary and chime.  Line 1300.
void extractAllRoutines(Program& program, const std::string& name);

}  // namespace kestrin
