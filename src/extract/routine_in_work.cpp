#include "extract/routine_in_work.h"

#include <limits>

#include "app/program.h"
#include "extract/progress_row.h"
#include "extract/routine_files.h"

namespace kestrin {

void beginExtraction(Program& program, const std::string& name) {
  SharedState& state = program.state;
  state.routineCount = 0;
  state.inRoutine = 0;
  program.extraction.start(name);
  state.inputChannel = program.files.freeChannel();
  showProcessing(program, name);
  program.files.openForInput(name, state.inputChannel);
  // One reading of the directory serves every routine file's name until
  // the source is closed.
  program.files.snapshotDirectoryWhileOpen(state.inputChannel);
  program.extraction.recordSource(program.files.identityOf(state.inputChannel));
}

void beginRoutine(Program& program, RoutineKind kind, std::string& firstLine) {
  SharedState& state = program.state;
  firstLine.assign(state.currentLine);
  closeUnendedRoutine(program);
  // The counter is a 16-bit integer: one routine more than it holds is an
  // overflow (error 6), as for any integer of the program.
  if (state.routineCount == std::numeric_limits<std::int16_t>::max())
    throw BasicError(6);
  state.inRoutine = 1;
  ++state.routineCount;
  if (kind == RoutineKind::Sub)
    openSubFile(program);
  else
    openFunctionFile(program);
  writeRoutineHeader(program, firstLine);
}

void endRoutine(Program& program, std::string_view footer) {
  SharedState& state = program.state;
  program.files.writeLine(state.outputChannel, footer);
  program.files.closeChannel(state.outputChannel);
  state.inRoutine = 0;
}

void closeUnendedRoutine(Program& program) {
  SharedState& state = program.state;
  if (state.inRoutine != 1) return;
  program.files.closeChannel(state.outputChannel);
  state.inRoutine = 0;
}

}  // namespace kestrin
