// The steps that both extractions share: the start, what the routine
// splitter says of each line carried out on the channels, and the closing
// of a routine that its source never ended.
#pragma once

#include <string>
#include <string_view>

#include "basic/basic_error.h"
#include "extract/line_kinds.h"
#include "extract/routine_splitter.h"
#include "program/program.h"

namespace kestrin {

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
// `firstLine` (a buffer the caller reuses).  Leaves state.currentLine ""
// and state.inRoutine 1.
void beginRoutine(Program& program, ExtractionRecord& record, RoutineKind kind,
                  std::string& firstLine);

// Writes `footer`, closes the routine file, leaves state.inRoutine 0.
void endRoutine(Program& program, std::string_view footer);

// A routine file still open (its routine had no end line) is closed as it
// stands, without a footer, and receives nothing more.
void closeUnendedRoutine(Program& program);

// The numbered stretches in which an extraction carries out what its
// splitter says of a line.
struct LineStretches {
  int subFirstLine;
  int subEndLine;
  int functionFirstLine;
  int functionEndLine;
  int copy;
};

// Carries out `actions` on the line just read, `line`, in their order:
// the unended routine file closed, the new one begun (its first line
// taken into state.currentLine), the footer written, the line (or the
// empty line 2) copied.
void workOnRoutineLine(Program& program, ExtractionRecord& record, const LineActions& actions,
                       const LineStretches& at, std::string_view line, std::string& firstLine);
// The same, with the usual line (one that begins or ends nothing) done
// here: copied or passed over.
inline void workOnLine(Program& program, ExtractionRecord& record, const LineActions& actions,
                       const LineStretches& at, std::string_view line, std::string& firstLine) {
  if (!actions.begin && !actions.end) [[likely]] {
    if (actions.copy == CopiedLine::kLine)
      atLine(at.copy, [&] { program.files.writeLine(program.state.outputChannel, line); });
    return;
  }
  workOnRoutineLine(program, record, actions, at, line, firstLine);
}

// Where an extraction's progress dot stands: at the place of the count
// after the line (the extraction of all routines), or of the count before
// it, one line late (the named extraction).
enum class DotPlace { kCountAfterTheLine, kCountBeforeTheLine };

// The numbered stretches of an extraction's reading of its source.
struct SplitStretches {
  int read;  // the end test and the reading of each line
  LineStretches lines;
  int progress;  // the dot and the click, and the closing of the source
};

// The extraction's work on its source, open on state.inputChannel: every
// line read and given to a splitter with `rules`, what it says carried
// out, the dot and the click drawn; then the source closed, and a routine
// file that its source never ended closed without a footer.
void splitSource(Program& program, ExtractionRecord& record, SplitRules rules,
                 const SplitStretches& at, DotPlace place, std::size_t nameLength);

}  // namespace kestrin
