// STUB
#include "app/command_line.h"
#include "app/program.h"
namespace kestrin {
void parseCommandLine(Program&) {}
}  // namespace kestrin
