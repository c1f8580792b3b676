// STUB
#include "extract/routine_listing.h"
#include "app/program.h"
namespace kestrin {
void listRoutineNames(Program&) {}
void cutAtBlank(Program&) {}
}  // namespace kestrin
