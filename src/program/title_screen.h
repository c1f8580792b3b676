#pragma once

namespace kestrin {

struct Program;

// Clears the screen and draws the title in rows 1 to 12 with its chime;
// leaves the cursor at row 14, column 1.  Error trap line 400.
void showTitle(Program& program);

}  // namespace kestrin
