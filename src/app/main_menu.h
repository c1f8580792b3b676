#pragma once

namespace kestrin {

struct Program;

// The boxed menu and the handling of the answer (or of the file named in
// the command tail).  Returns with an accepted name in state.entry and
// state.listToScreen telling whether the screen listing was chosen; may
// end the program instead.  Error trap line 600.
void runMainMenu(Program& program);

}  // namespace kestrin
