#include "app/program.h"

#include <string>

#include "app/command_line.h"
#include "app/error_trap.h"
#include "app/main_menu.h"
#include "app/title_screen.h"
#include "extract/extract_all.h"
#include "extract/extract_named.h"
#include "extract/routine_listing.h"
#include "extract/script_listing.h"

namespace kestrin {
namespace {

// The menu and the work chosen there, until the program ends.
[[noreturn]] void runMainLoop(Program& program) {
  SharedState& state = program.state;
  for (;;) {
    runMainMenu(program);
    if (program.work == Work::kListForScripts) {
      listRoutinesForScripts(program, state.entry);
      sayFarewell(program);
    }
    if (state.listToScreen == 1) {
      listRoutineNames(program);
      state.listToScreen = 0;
      showTitle(program);
      continue;
    }
    // The extraction is given its own copy of the name.
    const std::string name = state.entry;
    if (state.targetName.empty()) extractAllRoutines(program, name);
    if (!state.targetName.empty()) extractNamedRoutine(program, name);
    if (!state.commandTail.empty()) sayFarewell(program);
  }
}

// Start-up and the main loop, every statement of the driver in line 10.
void runTrapped(Program& program, const std::vector<std::string>& args) {
  atLine(10, [&] {
    detectDisplay(program);
    if (program.state.displayMode == "C") program.console.setColor(14, 1);
    showTitle(program);
    program.state.commandTail = commandTailOf(args);
    parseCommandLine(program);
    runMainLoop(program);
  });
}

// A failure inside the trap itself is not trapped again: the program
// ends at once with status 1, its end actions run (so the files written
// so far are stored) and nothing more shown.  Should even that end fail,
// the program ends without it.
ProgramEnd endAtOnce(Console& console) {
  try {
    console.endProgram(1);
  } catch (const BasicError&) {
    return ProgramEnd{1, 0};
  } catch (const ProgramEnd& end) {
    return end;
  }
}

}  // namespace

void detectDisplay(Program& program) {
  atLine(700, [&] {
    program.state.displayMode.assign(1, program.console.isMonochrome() ? 'M' : 'C');
  });
}

ProgramEnd runProgram(Console& console, Report& report, const std::vector<std::string>& args,
                      Disk& disk, Work work) {
  // Made first, so that its end action (storing and closing the channels
  // still open) is registered before anything can end the program.
  FileChannels files(console, disk);
  Program program{SharedState{}, console, files, report};
  program.work = work;
  try {
    try {
      runTrapped(program, args);
    } catch (const BasicError& error) {
      // The trap: the stretch that claimed the error gives its line.
      const int line = error.lineNumber() != 0 ? error.lineNumber() : 10;
      try {
        onRuntimeError(program, error.errorNumber(), line);
      } catch (const BasicError&) {
        return endAtOnce(console);
      }
    }
  } catch (const ProgramEnd& end) {
    return end;
  }
  return ProgramEnd{program.exitStatus, 0};  // not reached: every end throws
}

}  // namespace kestrin
