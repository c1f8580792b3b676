// STUB
#include "app/title_screen.h"
#include "app/program.h"
namespace kestrin {
void showTitle(Program&) {}
}  // namespace kestrin
