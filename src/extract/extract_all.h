#pragma once

#include <string>

namespace kestrin {

struct Program;
class ExtractionRecord;

// Copies every routine of the source file `name` into a routine file of
// its own, with the progress row, clicks, summary and chime, and returns
// (the driver then ends a command-line run or shows the title again).
void extractAllRoutines(Program& program, const std::string& name);
// The same, recording its routine files in `record`, which may hold
// those of earlier extractions of the run (see ExtractionRecord::Scope).
void extractAllRoutines(Program& program, const std::string& name, ExtractionRecord& record);

// Row 18 after the last line of the source `name`: the summary of the
// routines counted in state.routineCount, the chime and the pauses.
void showExtractionSummary(Program& program, const std::string& name);

}  // namespace kestrin
