#pragma once

namespace kestrin {

struct Program;

// Lists the ".bas" files of the current directory on the screen, five to
// a row, and waits for a key.  Error trap line 500.
void listSourceFiles(Program& program);

}  // namespace kestrin
