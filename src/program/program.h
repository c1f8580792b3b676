// Program: the context that the driver hands to every procedure.
#pragma once

#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "console/console.h"
#include "files/file_channels.h"
#include "program/report.h"
#include "program/shared_state.h"

namespace kestrin {

// kestrin --each: the run of several sources, as far as it has come.
struct RunOfSources {
  int position = 0;  // the source in work, from 1
  int count = 0;     // 0: no run of several sources
  // On a terminal the run shows one screen: the progress row counts the
  // sources, and no source has a summary, chime or pause of its own; the
  // run's one summary comes at its end.
  bool onScreen = false;
  long long routines = 0;
  // The files written: routine files, or with --modules module files and
  // main files.
  long long filesWritten = 0;
  bool modules = false;
  // The sources passed over because an earlier source of the run had
  // opened their file already.
  int doneOnce = 0;
  // The failures said so far, each as it goes to standard error at the end.
  std::vector<std::string> failures;
  // The sources read whole that hold no routine, by their names.
  std::vector<std::string> withoutRoutines;
};

// What runProgram hands the procedures: the shared state it owns and the
// services they work through.  Procedures take it by reference, plus the
// few arguments their own description names.
struct Program {
  SharedState state;
  Console& console;
  FileChannels& files;
  Report& report;
  // The process exit status that the next end of the program reports:
  // 0 for a normal end, 1 after a failure (the trap, an error notice that
  // ends the program, a named routine not found).
  int exitStatus = 0;
  // A run of several sources (kestrin --each): a failure that would end
  // the program gives up the source in work instead (SourceGivenUp).
  bool severalSources = false;
  // The files that the trap's words for the shell have named, so that
  // the end does not tell the same failure again.
  std::vector<std::string> filesNamedByTrap{};
  RunOfSources run{};
};

// A run of several sources that shows one screen: what would pause or
// chime for one source does not.
inline bool inQuietRun(const Program& program) { return program.run.count > 0 && program.run.onScreen; }

}  // namespace kestrin
