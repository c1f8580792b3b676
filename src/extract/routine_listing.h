#pragma once

namespace kestrin {

struct Program;

// Shows the routine names of the file state.entry on the screen as a grid
// and waits for a key.  Line 1700.
void listRoutineNames(Program& program);
// Trims state.currentLine and keeps it up to its first inner blank.
// Line 1600.
void cutAtBlank(Program& program);

}  // namespace kestrin
