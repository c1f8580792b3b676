#include "extract/extract_named.h"

#include <string>

#include "basic/basic_text.h"
#include "program/program.h"
#include "console/chime.h"
#include "extract/extraction_record.h"
#include "extract/progress_row.h"
#include "extract/routine_in_work.h"
#include "extract/routine_splitter.h"
#include "basic/basic_error.h"
#include "basic/trap_lines.h"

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
    const std::string upperName = upperCased(name);
    console.locate(18, 15);
    console.print("* ");
    console.print(state.targetName);
    console.print(" Not Found In ");
    console.print(upperName);
    console.printLine(" *");
    program.report.message("* " + state.targetName + " Not Found In " +
                           upperName + " *");
    playChime(console, 0.7f);
    console.pause(2);
    program.exitStatus = 1;
  }
}

}  // namespace

void extractNamedRoutine(Program& program, const std::string& name) {
  SharedState& state = program.state;
  Console& console = program.console;
  FileChannels& files = program.files;
  ExtractionRecord record;
  atLine(trap_line::kNamedRead, [&] {
    beginExtraction(program, record, name);
  });

  // A first line counts only when its capitalised form holds targetName;
  // an end line only inside a wanted routine.  Any other line inside a
  // wanted routine, other routines' first lines included, is copied; an
  // "END SUB" brings an empty line before its footer.
  constexpr LineStretches kStretches{trap_line::kNamedSub, trap_line::kNamedEndSub,
                                     trap_line::kNamedFunction, trap_line::kNamedEndFunction,
                                     trap_line::kNamedCopy};
  RoutineSplitter splitter(SplitRules::namedRoutines(state.targetName));
  ProgressDots dots(name.size());
  std::string firstLine;
  while (atLine(trap_line::kNamedRead, [&] { return !files.atEnd(state.inputChannel); })) {
    // Only a first line is taken into state.currentLine; the others are
    // read without a copy where they can be.
    const std::string_view line = atLine(trap_line::kNamedRead, [&] {
      return files.nextLine(state.inputChannel, state.currentLine);
    });
    const std::int16_t countBefore = state.routineCount;
    workOnLine(program, record, splitter.step(line), kStretches, line, firstLine);
    atLine(trap_line::kNamedProgress, [&] {
      // The dot takes the colour of the count but the place of the count
      // before the line, so it moves right one line after the line that
      // began a routine.
      dots.draw(console, state.routineCount, countBefore);
      if (state.routineCount != countBefore) clickForRoutine(console);
    });
  }
  atLine(trap_line::kNamedProgress, [&] {
    files.closeChannel(state.inputChannel);
    if (splitter.finish()) closeUnendedRoutine(program);
  });
  atLine(trap_line::kNamedOutcome, [&] { showOutcome(program, name); });
}

}  // namespace kestrin
