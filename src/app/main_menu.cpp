// STUB
#include "app/main_menu.h"
#include "app/program.h"
#include "app/error_trap.h"
namespace kestrin {
void runMainMenu(Program& program) { sayFarewell(program); }
}  // namespace kestrin
