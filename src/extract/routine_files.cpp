#include "extract/routine_files.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/error_trap.h"
#include "app/program.h"
#include "extract/routine_names.h"

namespace kestrin {
namespace {

// The first three characters of every routine header.
constexpr std::string_view kHeaderMark = "'> ";
// The part of a routine's first line that its header shows.
constexpr std::size_t kHeaderLineLength = 74;

// The numbered stretches of one of the two open procedures.
struct Stretches {
  int dropKeyword;  // emptying outputName, dropping the keyword
  int takeName;     // the search for the first blank, the cut to 8
  int checkName;    // "unknown", the routine counter guard
  int takeChannel;  // the channel number
  int openFile;     // making the output name, opening the file
};
constexpr Stretches kSubStretches{900, 910, 950, 950, 970};
constexpr Stretches kFunctionStretches{800, 800, 820, 850, 850};

// Whether a routine file may be written over what stands at a name
// (`facts`, nullopt when nothing does): not over the source or a routine
// file of this extraction (under whatever name reaches it), anything but
// a regular file (a symbolic link, a named pipe, a device, a directory),
// a file that may not be written, or one that holds something and begins
// with no routine header.  An empty file or a routine file of an earlier
// extraction may be replaced.
bool isInTheWay(const ExtractionRecord& record, const std::optional<FileFacts>& facts) {
  if (!facts) return false;
  if (facts->kind != FileFacts::Kind::Regular) return true;
  if (record.isTaken(facts->identity) || !facts->writable) return true;
  return facts->size > 0 && facts->head != kHeaderMark;
}

// Opens the routine file at `fileName` on state.outputChannel, with the
// line ends of the source, unless something there is in the way (or the
// name is the source's or one this extraction wrote): false then.
bool openUnlessInTheWay(Program& program, const std::string& fileName) {
  const ExtractionRecord& record = program.extraction;
  if (record.isTaken(fileName)) return false;
  FileChannels& files = program.files;
  const SharedState& state = program.state;
  return files.openForOutputIf(
      fileName, state.outputChannel, files.lineEndOf(state.inputChannel), kHeaderMark,
      [&record](const std::optional<FileFacts>& facts) { return !isInTheWay(record, facts); });
}

// Turns the bare name in outputName into the routine file's name and
// opens it, taking the first numbered name that harms nothing when the
// plain one would.  Numbers go after the stem, the name as it stands
// without its dots and with its refused bytes replaced.
void chooseAndOpenOutput(Program& program) {
  SharedState& state = program.state;
  const std::string stem = routineFileStem(state.outputName);
  makeOutputName(program);
  if (openUnlessInTheWay(program, state.outputName)) return;
  const ExtractionRecord& record = program.extraction;
  for (int number = record.firstNumberFor(stem);; number = record.firstNumberFor(stem, number + 1)) {
    state.outputName = numberedName(stem, number) + ".bas";
    if (openUnlessInTheWay(program, state.outputName)) {
      program.extraction.recordNumberUsed(stem, number);
      return;
    }
  }
}

// Steps shared by openSubFile and openFunctionFile; the name starts at
// position `start` of the first line (after the keyword and one blank).
void openRoutineFile(Program& program, std::size_t start,
                     const Stretches& at) {
  SharedState& state = program.state;
  atLine(at.dropKeyword, [&] {
    state.outputName.clear();
    state.currentLine.erase(0, std::min(start - 1, state.currentLine.size()));
  });
  atLine(at.takeName, [&] {
    state.outputName = nameBeforeFirstBlank(state.currentLine);
  });
  const bool counted = atLine(at.checkName, [&] {
    if (state.outputName.empty()) state.outputName = "unknown";
    if (state.routineCount == 0) {
      // The extractions count every routine before they ask for its
      // file, so this is a guard only; the notice ends the program.
      showErrorNotice(program, "Counter error: inform author");
      return false;
    }
    return true;
  });
  if (!counted) return;
  atLine(at.takeChannel,
         [&] { state.outputChannel = program.files.freeChannel(); });
  atLine(at.openFile, [&] {
    // A routine file keeps the line ends of its source.
    chooseAndOpenOutput(program);
    FileChannels& files = program.files;
    const std::string& onDisk = files.nameOf(state.outputChannel);
    program.extraction.recordWritten(onDisk, files.identityOf(state.outputChannel));
    program.report.routineFile(onDisk);
  });
}

}  // namespace

void openSubFile(Program& program) {
  openRoutineFile(program, 5, kSubStretches);
}

void openFunctionFile(Program& program) {
  openRoutineFile(program, 10, kFunctionStretches);
}

void makeOutputName(Program& program) {
  atLine(300, [&] { turnIntoFileName(program.state.outputName); });
}

// No stretch of its own: a failing write carries the caller's line.
void writeRoutineHeader(Program& program, std::string_view firstLine) {
  std::string header(kHeaderMark);
  header += firstLine.substr(0, kHeaderLineLength);
  header += " <";
  program.files.writeLine(program.state.outputChannel, header);
  program.state.currentLine.clear();
}

}  // namespace kestrin
