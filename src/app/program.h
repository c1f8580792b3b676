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

// What a run does with the source that its command tail names: extract
// its routines, or list them for a script (kestrin --list).
enum class Work { kExtract, kListForScripts };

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
  Work work = Work::kExtract;
};

// Runs the whole program on the given console with the command-line
// arguments (without the program's name).  It owns the SharedState and
// the FileChannels on `disk` (whose end action it registers at start) and returns
// the exit status of the end; for a terminating signal the ProgramEnd
// it caught, so that main() can re-raise the signal.  With
// Work::kListForScripts the source that `args` name is listed instead of
// extracted (the tail taken and checked as for an extraction), and the
// program ends after it with status 0.
ProgramEnd runProgram(Console& console, Report& report,
                      const std::vector<std::string>& args,
                      Disk& disk = systemDisk(), Work work = Work::kExtract);

void detectDisplay(Program& program);

}  // namespace kestrin
