#include "extract/extract_named.h"

#include <string>

#include "basic/basic_error.h"
#include "basic/basic_text.h"
#include "basic/trap_lines.h"
#include "program/chime.h"
#include "extract/extraction_record.h"
#include "extract/progress_row.h"
#include "extract/routine_in_work.h"
#include "extract/routine_splitter.h"
#include "program/error_trap.h"
#include "program/program.h"

namespace kestrin {
namespace {

// Row 18 after the last line: "* COMPLETED!! *" when one routine or more
// was wanted, else the name not found; the exit status tells which.
void showOutcome(Program& program, const std::string& name) {
  SharedState& state = program.state;
  Console& console = program.console;
  console.locate(18, 1);
  console.printLine(std::string(Screen::kCols, ' '));
  if (state.displayMode == "C") console.setColor(14);
  if (state.routineCount >= 1) {
    console.locate(18, 30);
    console.printLine("* COMPLETED!! *");
    program.report.message("* COMPLETED!! *");
    playChime(console, 0.5f);
    console.pause(1);
    program.exitStatus = 0;
  } else {
    // The row from column 15: "* ", the name wanted, " Not Found In ",
    // the source's name, " *".
    const std::size_t used = 14 + 2 + state.targetName.size() + 14 + 2;
    const std::string upperName =
        upperCased(shownSourceName(name, used < Screen::kCols ? Screen::kCols - used : 0));
    console.locate(18, 15);
    console.print("* ");
    console.print(state.targetName);
    console.print(" Not Found In ");
    console.print(upperName);
    console.printLine(" *");
    program.report.message("* " + state.targetName + " Not Found In " +
                           upperName + " *");
    reportNotFound(program, name);
    playChime(console, 0.7f);
    console.pause(2);
  }
}

}  // namespace

void reportNotFound(Program& program, const std::string& name) {
  reportFailure(program, name, "no SUB or FUNCTION holds " + program.state.targetName);
}

void extractNamedRoutine(Program& program, const std::string& name) {
  ExtractionRecord record;
  atLine(trap_line::kNamedRead, [&] {
    beginExtraction(program, record, name);
  });

  // A first line counts only when its capitalised form holds targetName;
  // an end line only inside a wanted routine.  Any other line inside a
  // wanted routine, other routines' first lines included, is copied; an
  // "END SUB" brings an empty line before its footer.  The dot takes the
  // colour of the count but the place of the count before the line, so it
  // moves right one line after the line that began a routine.
  splitSource(program, record, SplitRules::namedRoutines(program.state.targetName),
              {trap_line::kNamedRead,
               {trap_line::kNamedSub, trap_line::kNamedEndSub, trap_line::kNamedFunction,
                trap_line::kNamedEndFunction, trap_line::kNamedCopy},
               trap_line::kNamedProgress},
              DotPlace::kCountBeforeTheLine, shownSourceName(name).size());
  atLine(trap_line::kNamedOutcome, [&] { showOutcome(program, name); });
}

}  // namespace kestrin
