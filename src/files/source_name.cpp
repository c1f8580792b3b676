// STUB
#include "files/source_name.h"
#include "app/program.h"
namespace kestrin {
void validateSourceName(Program&) {}
}  // namespace kestrin
