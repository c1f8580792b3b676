// The steps that both extractions share: the start, a routine's first
// and end lines, and the closing of a routine that its source never ended.
#pragma once

#include <string>
#include <string_view>

#include "extract/line_kinds.h"

namespace kestrin {

struct Program;
class ExtractionRecord;

// The start of an extraction of the source `name`: no routine counted or
// open, nothing written yet (`record` started afresh), the progress row's "Processing " + name, and
// the source opened on state.inputChannel.  Its failures carry the
// calling extraction's line number.
void beginExtraction(Program& program, ExtractionRecord& record, const std::string& name);

inline constexpr std::string_view kSubFooter = "'>  End of Subroutine  <";
inline constexpr std::string_view kFunctionFooter = "'>  End of Function  <";

// A routine's first line, in state.currentLine: counts the routine, opens
// its routine file and writes the header from a copy of the line kept in
// `firstLine` (a buffer the caller reuses).  A routine file still open
// because its routine had no end line receives nothing more: it is closed
// first, as it stands.  Leaves state.currentLine "" and state.inRoutine 1.
void beginRoutine(Program& program, ExtractionRecord& record, RoutineKind kind,
                  std::string& firstLine);

// Writes `footer`, closes the routine file, leaves state.inRoutine 0.
void endRoutine(Program& program, std::string_view footer);

// At the end of the source: a routine file still open (its routine had no
// end line) is closed without a footer.
void closeUnendedRoutine(Program& program);

}  // namespace kestrin
