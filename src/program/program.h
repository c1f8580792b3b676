// The program as a whole: runProgram and the context it hands to every
// procedure.
#pragma once

#include <string>
#include <vector>

#include "app/report.h"
#include "app/shared_state.h"
#include "console/basic_error.h"
#include "console/console.h"
#include "extract/extraction_record.h"
#include "files/file_channels.h"

namespace kestrin {

// What runProgram hands the procedures: the shared state it owns and the
// services they work through.  Procedures take it by reference, plus the
// few arguments their own description names.
struct Program {
  SharedState state;
  Console& console;
  FileChannels& files;
  Report& report;
  // The process exit status that the next end of the program reports:
  // 0 for a normal end, 1 after a failure (the trap, an error notice other
  // than "Bad File Name", a named routine not found).
  int exitStatus = 0;
  // The routine files of the extraction in work: the source file being
  // read and the names written so far, which no later routine file of the
  // same extraction may replace.  Each extraction starts it afresh.
  ExtractionRecord extraction{};
};

// Runs the whole program on the given console with the command-line
// arguments (without the program's name).  It owns the SharedState and
// the FileChannels on `disk` (whose end action it registers at start) and returns
// the exit status of the end; for a terminating signal the ProgramEnd
// it caught, so that main() can re-raise the signal.
ProgramEnd runProgram(Console& console, Report& report,
                      const std::vector<std::string>& args,
                      Disk& disk = systemDisk());

void detectDisplay(Program& program);

}  // namespace kestrin
