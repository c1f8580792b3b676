#include "extract/routine_in_work.h"

#include <limits>
#include <optional>
#include <utility>

#include "basic/basic_error.h"
#include "extract/extraction_record.h"
#include "extract/progress_row.h"
#include "extract/routine_files.h"
#include "extract/routine_names.h"
#include "program/program.h"

namespace kestrin {

ChannelFile openSource(Program& program, const std::string& name) {
  if (program.state.sourceAsGiven == 1)
    return program.files.openPathForInput(name, program.state.inputChannel);
  return program.files.openForInput(name, program.state.inputChannel);
}

ChannelFile beginExtraction(Program& program, ExtractionRecord& record, const std::string& name,
                            NameShape shape) {
  SharedState& state = program.state;
  state.routineCount = 0;
  // A routine file can have the source's name only in the source's own
  // directory; elsewhere the source is told apart by what it is alone.
  record.start(program.files.output().isCurrent() ? std::string_view(name)
                                                          : std::string_view());
  state.inputChannel = program.files.freeChannel();
  showProcessing(program, name);
  // Another run's extraction into the same directory is waited for, so
  // that no routine file is written by two runs at once; the directory
  // is let go once this source's routine files are all closed (or, should
  // the work fail, once the end has stored them).  On the screen a wait
  // says what it waits for, and goes once the directory is held.
  bool waited = false;
  program.files.holdOutputDirectory([&program, &waited] {
    waited = true;
    showWaitingForDirectory(program);
  });
  if (waited) clearWaitingForDirectory(program);
  return openSourceForRoutines(program, record, name, shape);
}

ChannelFile openSourceForRoutines(Program& program, ExtractionRecord& record, const std::string& name,
                                  NameShape shape) {
  FileChannels& files = program.files;
  const std::int16_t channel = program.state.inputChannel;
  const ChannelFile source = openSource(program, name);
  if (std::optional<std::string> earlier = record.doneEarlierAs(source.identity)) {
    files.closeChannel(channel);
    throw SourceDoneEarlier{std::move(*earlier)};
  }
  // Looking each routine file's name up in the directory would read the
  // whole directory for every name that is not there yet.  The reading
  // keeps only the names of `shape`: the other files of a crowded
  // directory cost nothing beyond their reading.
  files.snapshotDirectoryWhileOpen(channel, shape);
  record.recordSource(source.identity, std::string(source.canonicalPath));
  return source;
}

void countRoutine(SharedState& state) {
  if (state.routineCount == std::numeric_limits<std::int16_t>::max()) throw BasicError(6);
  ++state.routineCount;
}

std::size_t takeUnchangedLines(FileChannels& files, std::int16_t copyTo, std::int16_t from,
                               const RoutineSplitter& splitter) {
  // The line search looks for the splitter's refused byte too, so that
  // its test of each line is only the look at the line's first byte.
  return files.takePlainLines(copyTo, from, splitter.refusedByte(), [&splitter](std::string_view line) {
    return splitter.passesUnchangedUnlessRefused(line);
  });
}

namespace {

// A routine's first line, in state.currentLine: counts the routine, opens
// its routine file and writes the header from a copy of the line kept in
// `firstLine` (a buffer the caller reuses).  Leaves state.currentLine "".
void beginRoutine(Program& program, ExtractionRecord& record, RoutineKind kind,
                  std::string& firstLine) {
  SharedState& state = program.state;
  firstLine.assign(state.currentLine);
  countRoutine(state);
  if (endsLikeSub(kind))
    openSubFile(program, record);
  else
    openFunctionFile(program, record);
  writeRoutineHeader(program, firstLine);
}

// Writes `footer` and closes the routine file.
void endRoutine(Program& program, std::string_view footer) {
  SharedState& state = program.state;
  program.files.writeLine(state.outputChannel, footer);
  program.files.closeChannel(state.outputChannel);
}

// The routine file of a routine that the splitter says had no end line
// (a new routine began, or the source ended) is closed as it stands,
// without a footer, and receives nothing more.  Whether a routine is
// open is the splitter's to know: its routine file is open exactly then,
// since a routine file that could not be opened ends the extraction.
void closeUnendedRoutine(Program& program) {
  program.files.closeChannel(program.state.outputChannel);
}

// Carries out `actions` on the line just read, `line`, in their order:
// the unended routine file closed, the new one begun (its first line
// taken into state.currentLine), the line (or the empty line 2) copied,
// the footer written.  A SUB, CONSTRUCTOR or DESTRUCTOR takes the
// stretches of a SUB, the other kinds those of a FUNCTION.
void workOnRoutineLine(Program& program, ExtractionRecord& record, const LineActions& actions,
                       const LineStretches& at, std::string_view line, std::string& firstLine) {
  SharedState& state = program.state;
  if (line.data() != state.currentLine.data()) state.currentLine.assign(line);
  if (actions.begin) {
    atLine(endsLikeSub(actions.kind) ? at.subFirstLine : at.functionFirstLine, [&] {
      if (actions.closeUnended) closeUnendedRoutine(program);
      beginRoutine(program, record, actions.kind, firstLine);
    });
  }
  if (actions.copy != CopiedLine::kNothing) {
    atLine(at.copy, [&] {
      // The emptied first line is state.currentLine too: "" after the header.
      program.files.writeLine(state.outputChannel, state.currentLine);
    });
  }
  if (actions.end) {
    atLine(endsLikeSub(actions.endKind) ? at.subEndLine : at.functionEndLine, [&] {
      if (actions.emptyLineBeforeFooter) program.files.writeLine(state.outputChannel, "");
      endRoutine(program, namesOf(actions.endKind).footer);
    });
  }
}

// The same, with the usual line (one that begins or ends nothing) done
// here: copied or passed over.
void workOnLine(Program& program, ExtractionRecord& record, const LineActions& actions,
                const LineStretches& at, std::string_view line, std::string& firstLine) {
  if (!actions.begin && !actions.end) [[likely]] {
    // A body line goes from the source's block to its routine file
    // without a copy of its own.
    if (actions.copy == CopiedLine::kLine)
      atLine(at.copy, [&] {
        program.files.copyLine(program.state.outputChannel, program.state.inputChannel, line);
      });
    return;
  }
  workOnRoutineLine(program, record, actions, at, line, firstLine);
}

}  // namespace

void splitSource(Program& program, ExtractionRecord& record, SplitRules rules,
                 const SplitStretches& at, DotPlace place, std::size_t nameLength) {
  SharedState& state = program.state;
  Console& console = program.console;
  FileChannels& files = program.files;
  RoutineSplitter splitter(rules);
  ProgressDots dots(nameLength);
  std::string firstLine;
  while (atLine(at.read, [&] { return !files.atEnd(state.inputChannel); })) {
    // The lines that only go on as they are, most of a source, are taken
    // as they stand in the source's block, a stretch at a time: a body's
    // copied, the others passed over.
    const std::int16_t copyTo = splitter.inRoutine() ? state.outputChannel : std::int16_t{0};
    if (atLine(at.lines.copy, [&] { return takeUnchangedLines(files, copyTo, state.inputChannel, splitter); })) {
      atLine(at.progress, [&] { dots.draw(console, state.routineCount, state.routineCount); });
      continue;
    }
    // The line is read without a copy where it can be: only a first line
    // is taken into state.currentLine, which the routine file's name and
    // header are made from.
    const std::string_view line =
        atLine(at.read, [&] { return files.nextLine(state.inputChannel, state.currentLine); });
    const std::int16_t countBefore = state.routineCount;
    workOnLine(program, record, splitter.step(line), at.lines, line, firstLine);
    atLine(at.progress, [&] {
      dots.draw(console, state.routineCount,
                place == DotPlace::kCountAfterTheLine ? state.routineCount : countBefore);
      if (state.routineCount != countBefore) clickForRoutine(console);
    });
  }
  atLine(at.progress, [&] {
    files.closeChannel(state.inputChannel);
    if (splitter.finish()) closeUnendedRoutine(program);
  });
  files.releaseOutputDirectory();
}

}  // namespace kestrin
