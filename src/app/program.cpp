// STUB
#include "app/program.h"
#include "app/main_menu.h"
namespace kestrin {
void detectDisplay(Program& program) {
  program.state.displayMode = program.console.isMonochrome() ? "M" : "C";
}
ProgramEnd runProgram(Console& console, Report& report, const std::vector<std::string>&) {
  FileChannels files(console);
  Program program{SharedState{}, console, files, report};
  try {
    detectDisplay(program);
    runMainMenu(program);
  } catch (const ProgramEnd& end) {
    return end;
  }
  return ProgramEnd{0, 0};
}
}  // namespace kestrin
