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
};

}  // namespace kestrin
