// STUB
#include "extract/extract_named.h"
#include "app/program.h"
namespace kestrin {
void extractNamedRoutine(Program&, const std::string&) {}
}  // namespace kestrin
