// The driver: runProgram, which owns the shared state and runs the whole
// program, and the display detection it starts with.
#pragma once

#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "console/console.h"
#include "files/disk.h"
#include "program/program.h"
#include "program/report.h"

namespace kestrin {

// What a run does with the source that its command tail names: extract
// its routines, or list them for a script (kestrin --list).
enum class Work { kExtract, kListForScripts };

// Runs the whole program on the given console with the command-line
// arguments (without the program's name).  It owns the SharedState and
// the FileChannels on `disk` (whose end action it registers at start) and
// returns the end: the exit status, or the terminating signal that ended
// it, so that main() can re-raise the signal, and the last words for
// standard error.  With Work::kListForScripts the source that `args`
// name is listed instead of extracted (the tail taken and checked as for
// an extraction), and the program ends after it with status 0.
// `keptUnwritten`: files that the program writes beside the channels
// (the sound recording), which no routine file may go into.
ProgramEnd runProgram(Console& console, Report& report,
                      const std::vector<std::string>& args,
                      Disk& disk = systemDisk(), Work work = Work::kExtract,
                      const std::vector<FileIdentity>& keptUnwritten = {});

void detectDisplay(Program& program);

}  // namespace kestrin
