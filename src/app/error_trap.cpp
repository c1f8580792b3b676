// STUB
#include "app/error_trap.h"
#include "app/program.h"
namespace kestrin {
void onRuntimeError(Program& program, int, int) { program.exitStatus = 1; sayFarewell(program); }
void showErrorNotice(Program& program, std::string_view message) {
  // This message alone returns to the caller, so validateSourceName can raise it repeatedly in one
  // check; any other message sets status 1 and ends the program.
  if (message == "Bad File Name") { program.state.badName = 1; return; }
  program.exitStatus = 1;
  sayFarewell(program);
}
void sayFarewell(Program& program) { program.console.endProgram(program.exitStatus); }
}  // namespace kestrin
