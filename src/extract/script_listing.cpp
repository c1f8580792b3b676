#include "extract/script_listing.h"

#include <algorithm>
#include <utility>

#include "basic/basic_text.h"
#include "basic/trap_lines.h"
#include "extract/extract_named.h"
#include "extract/extract_modules.h"
#include "extract/extraction_record.h"
#include "extract/routine_files.h"
#include "extract/routine_in_work.h"
#include "extract/routine_names.h"
#include "program/error_trap.h"
#include "program/program.h"

namespace kestrin {

std::span<const RoutineSpan> RoutineSpans::line(std::string_view text) {
  ++lineNumber_;
  const LineActions actions = splitter_.step(text);
  std::size_t completed = 0;
  if (actions.closeUnended) {
    // Cut short: its routine file received the lines up to this one.
    open_.endLine = lineNumber_ - 1;
    done_[completed++] = std::move(open_);
  }
  if (actions.begin) {
    open_.kind = actions.kind;
    open_.firstLine = lineNumber_;
    open_.endLine = 0;
    open_.firstLineText.assign(text);
    began_ = lineNumber_;
  }
  if (actions.end) {
    open_.endLine = lineNumber_;
    done_[completed++] = std::move(open_);
  }
  return {done_.data(), completed};
}

const RoutineSpan* RoutineSpans::finish() {
  if (!splitter_.finish()) return nullptr;
  open_.endLine = lineNumber_;
  done_[0] = std::move(open_);
  return &done_[0];
}

std::string_view listedRoutineName(std::string_view firstLine) {
  return wholeRoutineName(firstLine.substr(routineNameOffset(firstLine)));
}

std::string listingLine(const RoutineSpan& routine, std::string_view fileName,
                        std::string_view source) {
  std::string line = printableName(listedRoutineName(routine.firstLineText));
  line += '\t';
  line += routineKeyword(routine.kind);
  line += '\t';
  line += std::to_string(routine.firstLine);
  line += '\t';
  line += std::to_string(routine.endLine);
  line += '\t';
  line += printableName(fileName);
  if (!source.empty()) {
    line += '\t';
    line += printableName(source);
  }
  return line;
}

namespace {

// The listing of the source `name` into `record`; `source`: the sixth
// field, or empty for five fields.
void listRoutines(Program& program, const std::string& name, ExtractionRecord& record,
                  std::string_view source, ListedFiles listed) {
  SharedState& state = program.state;
  FileChannels& files = program.files;
  atLine(trap_line::kRoutineListing, [&] {
    record.start(files.output().isCurrent() ? std::string_view(name) : std::string_view());
    state.routineCount = 0;
    state.inputChannel = files.freeChannel();
    const ChannelFile opened = openSourceForRoutines(
        program, record, name, listed == ListedFiles::kModules ? NameShape{} : kRoutineFileNames);
    // The main file takes its name before the modules.
    if (listed == ListedFiles::kModules) mainFileNameFor(program, record, opened.name);

    RoutineSpans spans(state.targetName.empty() ? SplitRules::everyRoutine()
                                                : SplitRules::namedRoutines(state.targetName));
    int found = 0;
    const auto list = [&](const RoutineSpan& routine) {
      const std::string fileName = listed == ListedFiles::kModules
                                       ? moduleFileNameFor(program, record, routine.firstLineText)
                                       : routineFileNameFor(program, record, routine.firstLineText);
      program.report.listedRoutine(listingLine(routine, files.output().shown(fileName), source));
      ++found;
    };
    while (!files.atEnd(state.inputChannel)) {
      // The lines that begin and end nothing, most of a source, a stretch
      // at a time: they only count.
      if (const std::size_t passed = takeUnchangedLines(files, 0, state.inputChannel, spans.splitter())) {
        spans.passLines(passed);
        continue;
      }
      const std::span<const RoutineSpan> done =
          spans.line(files.nextLine(state.inputChannel, state.currentLine));
      // A routine is counted as it begins, before it is listed: a routine
      // of one line is both on the line that holds it.
      bool counted = !spans.lineBegan();
      for (const RoutineSpan& routine : done) {
        if (!counted && routine.firstLine == spans.lineNumber()) {
          countRoutine(state);
          counted = true;
        }
        list(routine);
      }
      if (!counted) countRoutine(state);
    }
    if (const RoutineSpan* routine = spans.finish()) list(*routine);
    files.closeChannel(state.inputChannel);
    // As the extraction of a named routine, the listing fails when no
    // routine holds the name.
    if (!state.targetName.empty() && found == 0) reportNotFound(program, name);
  });
}

}  // namespace

void listRoutinesForScripts(Program& program, const std::string& name, ListedFiles files) {
  // The record of a dry run: the source, and every routine file that the
  // extraction would write, as if written.
  ExtractionRecord record;
  listRoutines(program, name, record, {}, files);
}

void listRoutinesForScripts(Program& program, const std::string& name, ExtractionRecord& record,
                            ListedFiles files) {
  listRoutines(program, name, record, name, files);
}

}  // namespace kestrin
