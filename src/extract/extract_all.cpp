#include "extract/extract_all.h"

#include <string>

#include "basic/basic_error.h"
#include "basic/basic_text.h"
#include "basic/trap_lines.h"
#include "program/chime.h"
#include "extract/extraction_record.h"
#include "extract/progress_row.h"
#include "extract/routine_in_work.h"
#include "extract/routine_splitter.h"
#include "program/program.h"

namespace kestrin {

void showExtractionSummary(Program& program, const std::string& name) {
  SharedState& state = program.state;
  Console& console = program.console;
  if (inQuietRun(program)) {
    // One summary for the whole run, at its end; the next source follows.
    if (state.routineCount == 0) {
      program.report.scriptNote(name + ": no SUB or FUNCTION found");
      program.run.withoutRoutines.push_back(name);
    }
    return;
  }
  console.locate(18, 1);
  console.printLine(std::string(Screen::kCols, ' '));
  if (state.displayMode == "C") console.setColor(14);
  console.locate(18, state.routineCount != 0 ? 30 : 10);
  console.print("* COMPLETED!! * ");
  playChime(console, 0.5f);
  if (state.routineCount == 0) {
    // The row from column 10: "* COMPLETED!! * ", the text, the name, " ]".
    constexpr std::string_view kNoRoutines = "[ NO Subs or Functions found in ";
    const std::string upperName =
        upperCased(shownSourceName(name, Screen::kCols - 9 - 16 - kNoRoutines.size() - 2));
    console.print("[ NO Subs or Functions found in ");
    console.print(upperName);
    console.print(" ]");
    program.report.message("[ NO Subs or Functions found in " + upperName +
                           " ]");
    program.report.scriptNote(name + ": no SUB or FUNCTION found");
    console.pause(2);
  } else {
    program.report.message("* COMPLETED!! *");
  }
  console.printLine("");
  console.pause(1);
}

void extractAllRoutines(Program& program, const std::string& name) {
  ExtractionRecord record;
  extractAllRoutines(program, name, record);
}

void extractAllRoutines(Program& program, const std::string& name, ExtractionRecord& record) {
  atLine(trap_line::kExtractAll, [&] {
    beginExtraction(program, record, name);

    // Every line goes to the splitter, which says what becomes of it;
    // the dot and the click follow the count after the line.
    constexpr int kAll = trap_line::kExtractAll;
    splitSource(program, record, SplitRules::everyRoutine(),
                {kAll, {kAll, kAll, kAll, kAll, kAll}, kAll}, DotPlace::kCountAfterTheLine,
                progressLabel(program, name).size());

    showExtractionSummary(program, name);
  });
}

}  // namespace kestrin
