#include "extract/routine_files.h"

#include <algorithm>
#include <optional>
#include <string>

#include "basic/basic_error.h"
#include "basic/trap_lines.h"
#include "basic/utf8.h"
#include "extract/extraction_record.h"
#include "extract/routine_names.h"
#include "program/error_trap.h"
#include "program/program.h"

namespace kestrin {
namespace {

// The first three characters of every routine header.
constexpr std::string_view kHeaderMark = "'> ";
// The most bytes a file's header mark takes: a UTF-16 byte order mark
// and the three characters.
constexpr std::size_t kLongestHead = 2 + 2 * kHeaderMark.size();

// The encoding of the source being read, which its routine files are
// written in and its names counted by.
TextEncoding sourceEncoding(const Program& program) {
  return program.files.encodingOf(program.state.inputChannel);
}

// How a routine file in `encoding` begins: its byte order mark, then the
// header mark.
std::string headIn(TextEncoding encoding) {
  return std::string(byteOrderMark(encoding)) + encodedText(kHeaderMark, encoding);
}

// Whether a file that begins with `head` is a routine file: its header
// mark in the file's own encoding, after its byte order mark, whatever
// the source now being read is saved in.
bool beginsWithHeaderMark(std::string_view head) {
  for (const TextEncoding encoding : {TextEncoding::kBytes, TextEncoding::kUtf16Le, TextEncoding::kUtf16Be})
    if (head.starts_with(headIn(encoding))) return true;
  return false;
}
// The part of a routine's first line that its header shows.
constexpr std::size_t kHeaderLineLength = 74;
// The bare name of a routine whose first line gives none.
constexpr std::string_view kUnknownName = "unknown";

// The numbered stretches of one of the two open procedures.
struct Stretches {
  int dropKeyword;  // emptying outputName, dropping the keyword
  int takeName;     // the search for the first blank, the cut to 8
  int checkName;    // "unknown", the routine counter guard
  int takeChannel;  // the channel number
  int openFile;     // making the output name, opening the file
};
constexpr Stretches kSubStretches{trap_line::kSubKeyword, trap_line::kSubName,
                                  trap_line::kSubNameCheck, trap_line::kSubNameCheck,
                                  trap_line::kSubOpen};
constexpr Stretches kFunctionStretches{trap_line::kFunctionName, trap_line::kFunctionName,
                                       trap_line::kFunctionNameCheck, trap_line::kFunctionOpen,
                                       trap_line::kFunctionOpen};

// Whether a routine file may be written over what stands at a name
// (`facts`, nullopt when nothing does): not over the source or a routine
// file of this extraction (under whatever name reaches it), anything but
// a regular file (a symbolic link, a named pipe, a device, a directory),
// a file with more than one link (the other may be anywhere, outside the
// directory too), a file that may not be written, or one that holds
// something and begins with no routine header, or begins with one and
// records another source (see provenance.h).  An empty file, or a routine
// file of an earlier extraction of this source, or one that records no
// source (older, copied, or on a file system that keeps no records), may
// be replaced.
bool isInTheWay(ExtractionRecord& record, const std::optional<FileFacts>& facts) {
  if (!facts) return false;
  if (facts->kind != FileFacts::Kind::Regular || facts->links != 1) return true;
  if (record.isTaken(facts->identity) || !facts->writable) return true;
  if (facts->size == 0) return false;
  if (!beginsWithHeaderMark(facts->head)) return true;
  // Byte for byte: an unknown source of our own (its path not found)
  // claims no file that records one.
  const bool another = facts->record && (record.provenance().path.empty() || *facts->record != record.provenance());
  if (another) record.notePassedOver(*facts->record);
  return another;
}

// Opens the routine file at `fileName` on state.outputChannel, with the
// line ends of the source, unless something there is in the way (or the
// name is the source's or one this extraction wrote): nothing then.
std::optional<ChannelFile> openUnlessInTheWay(Program& program, ExtractionRecord& record,
                                              const std::string& fileName) {
  if (record.isTaken(fileName)) return std::nullopt;
  FileChannels& files = program.files;
  const SharedState& state = program.state;
  const TextEncoding encoding = sourceEncoding(program);
  return files.openForOutputIf(
      fileName, state.outputChannel, files.lineEndOf(state.inputChannel), headIn(encoding),
      record.provenance(), [&record](const std::optional<FileFacts>& facts) { return !isInTheWay(record, facts); },
      encoding);
}

// Turns the bare name in outputName into the routine file's name: the
// plain one, else the first numbered one, for which `takes` is true.
// Numbers go after the stem, the name as it stands without its dots and
// with its refused bytes replaced.
template <class Takes>
void takeFirstFreeName(Program& program, ExtractionRecord& record, Takes takes) {
  SharedState& state = program.state;
  const TextEncoding encoding = sourceEncoding(program);
  const std::string stem = routineFileStem(state.outputName, encoding);
  makeOutputName(program);
  if (takes(state.outputName)) return;
  record.forgetPassedOver();
  for (int number = record.firstNumberFor(stem, 2, encoding);;
       number = record.firstNumberFor(stem, number + 1, encoding)) {
    state.outputName = numberedName(stem, number, encoding) + ".bas";
    if (takes(state.outputName)) {
      record.recordNumberUsed(stem, number, encoding);
      return;
    }
    record.keepPassedOver(stem, number, encoding);
  }
}

// Steps shared by openSubFile and openFunctionFile; the name starts
// where the recogniser says, after the keyword and its blanks.
void openRoutineFile(Program& program, ExtractionRecord& record, const Stretches& at) {
  SharedState& state = program.state;
  atLine(at.dropKeyword, [&] {
    state.outputName.clear();
    state.currentLine.erase(0, routineNameOffset(state.currentLine));
  });
  atLine(at.takeName, [&] {
    state.outputName = bareRoutineName(state.currentLine, sourceEncoding(program));
  });
  const bool counted = atLine(at.checkName, [&] {
    if (state.outputName.empty()) state.outputName = kUnknownName;
    if (state.routineCount == 0) {
      // The extractions count every routine before they ask for its
      // file, so this is a guard only; the notice ends the program.
      showErrorNotice(program, "Counter error: inform author", AfterNotice::EndProgram);
      return false;
    }
    return true;
  });
  if (!counted) return;
  atLine(at.takeChannel,
         [&] { state.outputChannel = program.files.freeChannel(); });
  atLine(at.openFile, [&] {
    // A routine file keeps the line ends of its source.
    std::optional<ChannelFile> opened;
    takeFirstFreeName(program, record, [&](const std::string& name) {
      opened = openUnlessInTheWay(program, record, name);
      return opened.has_value();
    });
    record.recordWritten(opened->name, opened->identity);
    program.report.routineFile(program.files.output().shown(opened->name));
    ++program.run.filesWritten;
  });
}

}  // namespace

void openSubFile(Program& program, ExtractionRecord& record) {
  openRoutineFile(program, record, kSubStretches);
}

void openFunctionFile(Program& program, ExtractionRecord& record) {
  openRoutineFile(program, record, kFunctionStretches);
}

std::string routineFileNameFor(Program& program, ExtractionRecord& record,
                               std::string_view firstLine) {
  SharedState& state = program.state;
  state.outputName =
      bareRoutineName(firstLine.substr(routineNameOffset(firstLine)), sourceEncoding(program));
  if (state.outputName.empty()) state.outputName = kUnknownName;
  std::optional<FileFacts> facts;
  takeFirstFreeName(program, record, [&](const std::string& name) {
    if (record.isTaken(name)) return false;
    facts = program.files.output().examine(name, kLongestHead);
    return !isInTheWay(record, facts);
  });
  // Opening for output keeps the file that stands at the name, under its
  // entry's name; with nothing there, the name is created as chosen.
  if (!facts) {
    record.recordWritten(state.outputName);
    return state.outputName;
  }
  record.recordWritten(facts->name, facts->identity);
  return facts->name;
}

void makeOutputName(Program& program) {
  atLine(trap_line::kOutputName,
         [&] { turnIntoFileName(program.state.outputName, sourceEncoding(program)); });
}

// No stretch of its own: a failing write carries the caller's line.
void writeRoutineHeader(Program& program, std::string_view firstLine) {
  std::string header(kHeaderMark);
  header += isUtf16(sourceEncoding(program)) ? utf8::firstCharacters(firstLine, kHeaderLineLength)
                                             : firstLine.substr(0, kHeaderLineLength);
  header += " <";
  program.files.writeLine(program.state.outputChannel, header);
  program.state.currentLine.clear();
}

}  // namespace kestrin
