// STUB
#include "extract/routine_files.h"
#include "app/program.h"
namespace kestrin {
void openSubFile(Program&) {}
void openFunctionFile(Program&) {}
void makeOutputName(Program&) {}
void writeRoutineHeader(Program&, std::string_view) {}
}  // namespace kestrin
