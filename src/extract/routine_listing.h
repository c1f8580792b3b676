#pragma once

namespace kestrin {

struct Program;

// Shows the routine names of the file state.entry on the screen as a grid
// and waits for a key.  Five entries a row from row 15; once an entry
// would need row 26, a key turns the page: rows 14 to 25 are cleared and
// the grid goes on from row 15, so every name of a long file can be read.
// Line 1700.
void listRoutineNames(Program& program);
// Trims state.currentLine and keeps it up to its first inner blank.
// Line 1600.
void cutAtBlank(Program& program);

}  // namespace kestrin
