// STUB
#include "files/directory_listing.h"
#include "app/program.h"
namespace kestrin {
void listSourceFiles(Program&) {}
}  // namespace kestrin
