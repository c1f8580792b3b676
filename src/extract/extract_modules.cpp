#include "extract/extract_modules.h"

#include <optional>
#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "basic/trap_lines.h"
#include "extract/extract_all.h"
#include "extract/extraction_record.h"
#include "extract/module_split.h"
#include "extract/progress_row.h"
#include "extract/routine_in_work.h"
#include "program/program.h"

namespace kestrin {
namespace {

constexpr std::string_view kExtension = ".bas";

// The name of `stem` with `number` after it (none for 1) and ".bas".
std::string numberedFileName(std::string_view stem, int number) {
  std::string name(stem);
  if (number > 1) name += std::to_string(number);
  name += kExtension;
  return name;
}

// Whether a new file may be made at a name where `facts` says what
// stands (nullopt: nothing).  Only where nothing stands: a file that
// cannot be shown to be this source's module is never written over.
bool nothingStandsThere(const std::optional<FileFacts>& facts) { return !facts.has_value(); }

// Opens a new file for `stem` on `channel`: the first of stem.bas,
// stem2.bas, stem3.bas, ... that this run has not written and where
// nothing stands.  Records it in `record` and tells it to the report;
// gives back its name as made.
std::string openNewFile(Program& program, ExtractionRecord& record, std::string_view stem,
                        std::int16_t channel) {
  FileChannels& files = program.files;
  std::optional<ChannelFile> opened;
  for (int number = 1; !opened; ++number) {
    const std::string name = numberedFileName(stem, number);
    if (record.isTaken(name)) continue;
    opened = files.openForOutputIf(name, channel, LineEnd::CrLf, {}, nothingStandsThere);
  }
  std::string made(opened->name);
  record.recordWritten(made, opened->identity);
  program.report.routineFile(files.output().shown(made));
  return made;
}

// The main file's stem: the source's own name as it stands in its
// directory, without its directories and its extension.
std::string mainStem(std::string_view sourceName) {
  const std::size_t slash = sourceName.rfind('/');
  std::string_view name = slash == std::string_view::npos ? sourceName : sourceName.substr(slash + 1);
  if (name.size() > kExtension.size()) {
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    bool isBas = true;
    for (std::size_t i = 0; i < tail.size(); ++i)
      if ((tail[i] | 0x20) != kExtension[i]) isBas = false;
    if (isBas) name.remove_suffix(kExtension.size());
  }
  return std::string(name);
}

}  // namespace

void splitIntoModuleFiles(Program& program, const std::string& name, ExtractionRecord& record) {
  atLine(trap_line::kExtractAll, [&] {
    SharedState& state = program.state;
    FileChannels& files = program.files;
    Console& console = program.console;
    const std::string sourceName(beginExtraction(program, record, name).name);
    WholeFile source;
    files.readWhole(state.inputChannel, source);
    const ModuleSplit split = splitIntoModules(source.view());

    // The main file takes its name first: no module takes the program's.
    const std::int16_t mainChannel = files.freeChannel();
    openNewFile(program, record, mainStem(sourceName), mainChannel);

    std::vector<std::string> fileNames;
    fileNames.reserve(split.routines.size());
    ProgressDots dots(shownSourceName(name).size());
    for (const ModuleSpan& routine : split.routines) {
      countRoutine(state);
      state.outputChannel = files.freeChannel();
      fileNames.push_back(openNewFile(program, record, moduleStem(routine.firstLine), state.outputChannel));
      // One write from the source's bytes.
      files.writeBytes(state.outputChannel, source.view().substr(routine.begin, routine.end - routine.begin));
      files.closeChannel(state.outputChannel);
      dots.draw(console, state.routineCount, state.routineCount);
      clickForRoutine(console);
    }
    files.writeBytes(mainChannel, mainProgramText(source.view(), split, fileNames));
    files.closeChannel(mainChannel);
    files.closeChannel(state.inputChannel);
    showExtractionSummary(program, name);
  });
}

namespace {

// The dry run of openNewFile.
std::string newFileNameFor(Program& program, ExtractionRecord& record, std::string_view stem) {
  for (int number = 1;; ++number) {
    const std::string name = numberedFileName(stem, number);
    if (record.isTaken(name)) continue;
    const std::optional<FileFacts> facts = program.files.output().examine(name, 0);
    if (facts) continue;
    record.recordWritten(name);
    return name;
  }
}

}  // namespace

std::string moduleFileNameFor(Program& program, ExtractionRecord& record,
                              std::string_view firstLine) {
  return newFileNameFor(program, record, moduleStem(firstLine));
}

std::string mainFileNameFor(Program& program, ExtractionRecord& record,
                            std::string_view sourceName) {
  return newFileNameFor(program, record, mainStem(sourceName));
}

}  // namespace kestrin
