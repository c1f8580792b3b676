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

// How a run was asked for, beyond its command tail.
struct RunSettings {
  Work work = Work::kExtract;
  // kestrin --each: every argument is a source, extracted in turn.
  bool each = false;
  // kestrin --modules: each source split into module files and a main
  // file (listed so with Work::kListForScripts), into `output`.
  bool modules = false;
  // The directory routine files go into (kestrin -o DIR), which outlives
  // the run; nullptr: the current directory.  It may be missing (the
  // listing for scripts makes nothing): nothing stands at its names.
  Folder* output = nullptr;
  // Files that the program writes beside the channels (the sound
  // recording), which no routine file may go into.
  std::vector<FileIdentity> keptUnwritten;
};

// Runs the whole program on the given console with the command-line
// arguments (without the program's name).  It owns the SharedState and
// the FileChannels on `disk` (whose end action it registers at start) and
// returns the end: the exit status, or the terminating signal that ended
// it, so that main() can re-raise the signal, and the last words for
// standard error.  With Work::kListForScripts the source that `args`
// name is listed instead of extracted (the tail taken and checked as for
// an extraction), and the program ends after it with status 0.  With
// `each`, every argument is a source of its own, extracted in turn; a
// source that fails is said and the others are still done (status 1).
ProgramEnd runProgram(Console& console, Report& report,
                      const std::vector<std::string>& args,
                      Disk& disk = systemDisk(), const RunSettings& settings = {});

void detectDisplay(Program& program);

}  // namespace kestrin
