// STUB
#include "extract/extract_all.h"
#include "app/program.h"
namespace kestrin {
void extractAllRoutines(Program&, const std::string&) {}
}  // namespace kestrin
