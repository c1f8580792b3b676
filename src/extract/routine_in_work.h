// What both extractions share: the start, and the reading of the source,
// each line given to the routine splitter and what it says carried out on
// the channels, with the progress dot and the click.
#pragma once

#include <string>
#include <string_view>

#include "extract/routine_names.h"
#include "extract/routine_splitter.h"
#include "files/file_channels.h"

namespace kestrin {

struct Program;
struct SharedState;
class ExtractionRecord;

// Opens the source `name` on state.inputChannel: by the name rules, or
// exactly as given when state.sourceAsGiven is 1.  Gives back the file
// it opened.
ChannelFile openSource(Program& program, const std::string& name);

// The start of an extraction of the source `name`: no routine counted or
// open, nothing written yet (`record` started afresh), the progress row's
// "Processing " + name, and the source opened on state.inputChannel.  Its
// failures carry the calling extraction's line number.  Gives back the
// source it opened.
ChannelFile beginExtraction(Program& program, ExtractionRecord& record, const std::string& name,
                            NameShape shape = kRoutineFileNames);

// The opening of the source `name` on state.inputChannel, as every
// reading of a source for routines does it: the source recorded in
// `record`, and one reading of the output's directory serving every
// routine file's name until the source is closed (the names of `shape`:
// by default those a routine file can have, a stem of at most 8
// characters and ".bas" in any letter case) (for a whole run of
// several sources, --each: until the run ends).  Gives back the source
// it opened; in a run of several sources, a file opened already by an
// earlier source is closed again and SourceDoneEarlier thrown.
ChannelFile openSourceForRoutines(Program& program, ExtractionRecord& record, const std::string& name,
                                  NameShape shape = kRoutineFileNames);

// Thrown by openSourceForRoutines in a run of several sources when the
// file just opened is one an earlier source of the run opened already
// (`earlier`: that source's name as given): the source is closed again,
// nothing of it written or listed, and the run goes on with the next.
struct SourceDoneEarlier {
  std::string earlier;
};

// Counts one more routine in state.routineCount.  The counter is a
// 16-bit integer: the routine after the 32,767th is an overflow (error
// 6), as for any integer of the program.
void countRoutine(SharedState& state);

// The lines next on the input channel `from` that `splitter` would pass
// unchanged, most of a source, taken a stretch at a time
// (FileChannels::takePlainLines): copied to the output channel `copyTo`,
// or passed over when it is 0.  How many were taken; none: the next line
// is for the splitter's step.
std::size_t takeUnchangedLines(FileChannels& files, std::int16_t copyTo, std::int16_t from,
                               const RoutineSplitter& splitter);

// Where an extraction's progress dot stands: at the place of the count
// after the line (the extraction of all routines), or of the count before
// it, one line late (the named extraction).
enum class DotPlace { kCountAfterTheLine, kCountBeforeTheLine };

// The numbered stretches in which an extraction carries out what its
// splitter says of a line.
struct LineStretches {
  int subFirstLine;
  int subEndLine;
  int functionFirstLine;
  int functionEndLine;
  int copy;
};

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
