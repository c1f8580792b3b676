#pragma once

namespace kestrin {

struct Program;

// Shows the routine names of the file state.entry on the screen as a grid
// and waits for a key: one entry for every routine that the extraction of
// all routines takes, "SUB: " or "FNCT: " and the eight characters from
// where the name begins, cut at a blank.  Five entries a row on rows 15 to
// 23, 45 a page; when more follow, a key pressed at the prompt below the
// grid turns the page: the rows from 15 down are cleared and the grid goes
// on from row 15, so every name of a long file is read on exactly one
// page, and the screen never scrolls.  Line 1700.
void listRoutineNames(Program& program);
// Trims state.currentLine and keeps it up to its first inner blank.
// Line 1600.
void cutAtBlank(Program& program);

}  // namespace kestrin
