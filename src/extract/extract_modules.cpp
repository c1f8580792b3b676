#include "extract/extract_modules.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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

// A file's name as its stem and its extension (".bas", or the main
// file's own: ".BAS", or none).
struct FileStem {
  std::string stem;
  std::string extension{kExtension};
};

// The name of `file` with `number` after its stem (none for 1).
std::string numberedFileName(const FileStem& file, int number) {
  std::string name(file.stem);
  if (number > 1) name += std::to_string(number);
  name += file.extension;
  return name;
}

// The record a module file and a main file keep: the source they were
// split from, marked as a module's.  Empty (no record kept) when the
// source's canonical path is unknown.
Provenance moduleRecord(const ExtractionRecord& record) {
  return {Provenance::Kind::kModule, record.provenance().path};
}

// Whether a file of the split may be written where `facts` says what
// stands (nullopt: nothing): where nothing stands, or over a module (or
// main file) that an earlier split of this same source wrote, which it
// refreshes -- a regular file of one link that records this source as a
// module's, not written in this run.  Anything else (a file without
// that record, a routine file, another source's module, a link) keeps
// its name, and the file of the split is numbered.
bool mayWriteOver(const ExtractionRecord& record, const Provenance& own,
                  const std::optional<FileFacts>& facts) {
  if (!facts) return true;
  if (facts->kind != FileFacts::Kind::Regular || facts->links != 1) return false;
  if (record.isTaken(facts->identity) || !facts->writable) return false;
  return !own.path.empty() && facts->record == own;
}

// Opens a file for `stem` on `channel`: the first of stem.bas,
// stem2.bas, stem3.bas, ... that this run has not written and that may
// be written there (mayWriteOver).  Records it in `record` and tells it
// to the report; gives back its name as made.
std::string openNewFile(Program& program, ExtractionRecord& record, const FileStem& stem,
                        std::int16_t channel) {
  FileChannels& files = program.files;
  const Provenance own = moduleRecord(record);
  // A file that stands there is judged as it is opened (its record read
  // from its descriptor): what is written is what was judged.
  std::optional<ChannelFile> opened;
  for (int number = 1; !opened; ++number) {
    const std::string name = numberedFileName(stem, number);
    if (record.isTaken(name)) continue;
    // A UTF-16 source's files are written in its encoding, each with
    // its byte order mark: the bytes come as UTF-8 (FileChannels::readBytes).
    opened = files.openForOutputIf(name, channel, LineEnd::CrLf, {}, own,
                                   [&](const std::optional<FileFacts>& facts) {
                                     return mayWriteOver(record, own, facts);
                                   },
                                   files.encodingOf(program.state.inputChannel));
  }
  std::string made(opened->name);
  record.recordWritten(made, opened->identity);
  program.report.routineFile(files.output().shown(made));
  ++program.run.filesWritten;
  return made;
}

// The main file's stem and extension: the source's own name as it
// stands in its directory, without its directories, its ".bas" in any
// letter case kept apart for the numbers to go before it.
FileStem mainStem(std::string_view sourceName) {
  const std::size_t slash = sourceName.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? sourceName : sourceName.substr(slash + 1);
  if (name.size() > kExtension.size()) {
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    bool isBas = true;
    for (std::size_t i = 0; i < tail.size(); ++i)
      if ((tail[i] | 0x20) != kExtension[i]) isBas = false;
    if (isBas)
      return {std::string(name.substr(0, name.size() - tail.size())), std::string(tail)};
  }
  return {std::string(name), ""};
}

}  // namespace

namespace {

// The block the source is read in: large enough that a routine usually
// reaches its module in one write, small enough to stay in the cache.
constexpr std::size_t kSourceBlock = 1 << 20;

// The files of the split as the splitter tells its bytes: each routine's
// bytes straight into its module file (opened new as the routine begins,
// closed as it ends), and the rest of the program straight into the main
// file while the include lines' form is settled.  It is settled from the
// start once the program has shown an #include line (the form can only
// turn from '$INCLUDE to #include); until then, from the first include
// line on, the main file waits: what it is to hold is kept as stretches
// of the source and include lines, and written at the end, the stretches
// read again from the source.  However large the rest of the program,
// nothing of it is held in memory (but for a UTF-16 source, whose text
// stands nowhere in the file as the split sees it: its stretches are
// kept).
class ModuleFiles : public ModuleSink {
 public:
  ModuleFiles(Program& program, ExtractionRecord& record, std::size_t nameLength,
              std::int16_t mainChannel)
      : program_(program), record_(record), dots_(nameLength), mainChannel_(mainChannel),
        keepsText_(isUtf16(program.files.encodingOf(program.state.inputChannel))) {}
  // The splitter that feeds these files, which knows the form so far.
  void takeFormFrom(const ModuleSplitter& splitter) { splitter_ = &splitter; }

  void routineBegins(std::string_view firstLine) override {
    SharedState& state = program_.state;
    FileChannels& files = program_.files;
    countRoutine(state);
    state.outputChannel = files.freeChannel();
    fileName_ = openNewFile(program_, record_, {moduleStem(firstLine, files.encodingOf(state.inputChannel))},
                            state.outputChannel);
    inRoutine_ = true;
    dots_.draw(program_.console, state.routineCount, state.routineCount);
    clickForRoutine(program_.console);
  }
  void bytes(std::string_view bytes) override {
    const std::uint64_t at = offset_;
    offset_ += bytes.size();
    if (inRoutine_)
      program_.files.writeBytes(program_.state.outputChannel, bytes);
    else if (!waiting_)
      program_.files.writeBytes(mainChannel_, bytes);
    else if (keepsText_)
      keptText(bytes);
    else
      keepStretch(at);
  }
  // A long line's bytes, where the source holds them as they are (not a
  // UTF-16 source's): the module or the main file takes them read again,
  // a waiting main file where they stand.
  bool readsAgain() const override { return !keepsText_; }
  void bytesAgain(std::uint64_t offset, std::uint64_t count) override {
    if (!inRoutine_ && waiting_) {
      offset_ = offset + count;
      keepStretch(offset);
      return;
    }
    FileChannels& files = program_.files;
    const std::int16_t into = inRoutine_ ? program_.state.outputChannel : mainChannel_;
    if (!again_) again_ = std::make_unique_for_overwrite<char[]>(kAgainBlock);
    for (std::uint64_t at = offset; at < offset + count;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kAgainBlock, offset + count - at));
      const std::size_t got = files.readBytesAt(program_.state.inputChannel, again_.get(), want, at);
      if (got != want) throw BasicError(62);  // cut short while the split ran
      files.writeBytes(into, {again_.get(), got});
      at += got;
    }
    offset_ = offset + count;
  }
  void routineEnds(std::string_view lineEnd) override {
    program_.files.closeChannel(program_.state.outputChannel);
    inRoutine_ = false;
    if (!waiting_ && splitter_->style() == IncludeStyle::kPreprocessor) {
      program_.files.writeBytes(mainChannel_,
                                includeLine(IncludeStyle::kPreprocessor, fileName_) + std::string(lineEnd));
      return;
    }
    waiting_ = true;
    pieces_.push_back({0, 0, std::move(fileName_), std::string(lineEnd), {}});
  }

  // Writes what the main file waited for, in the form the whole program
  // settled; `block` (of `capacity` bytes) is room for the source's
  // stretches read again from `source`.
  void finishMain(std::int16_t source, char* block, std::size_t capacity) {
    FileChannels& files = program_.files;
    const IncludeStyle style = splitter_->style();
    for (const Piece& piece : pieces_) {
      if (!piece.fileName.empty()) {
        files.writeBytes(mainChannel_, includeLine(style, piece.fileName) + piece.lineEnd);
        continue;
      }
      if (!piece.text.empty()) {
        files.writeBytes(mainChannel_, piece.text);
        continue;
      }
      for (std::uint64_t at = piece.begin; at < piece.end;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, piece.end - at));
        const std::size_t got = files.readBytesAt(source, block, want, at);
        // The source ends before its bytes as read: it was cut short
        // while the split ran, and the main file would not be whole.
        if (got != want) throw BasicError(62);
        files.writeBytes(mainChannel_, {block, got});
        at += got;
      }
    }
  }

 private:
  // A stretch [begin, end) of the source, or (a file name given) an
  // include line for that module, ended by `lineEnd`, or (a UTF-16
  // source's) the text of a stretch, kept.
  struct Piece {
    std::uint64_t begin;
    std::uint64_t end;
    std::string fileName;
    std::string lineEnd;
    std::string text;
  };
  // The main file's waiting stretch from `at` to offset_: the one before
  // it grows where it ends there.
  void keepStretch(std::uint64_t at) {
    if (!pieces_.empty() && pieces_.back().fileName.empty() && pieces_.back().text.empty() &&
        pieces_.back().end == at)
      pieces_.back().end = offset_;
    else
      pieces_.push_back({at, offset_, {}, {}, {}});
  }
  // A UTF-16 source's bytes come as UTF-8, which stand nowhere in the
  // file to be read again: the main file's waiting stretches are kept.
  void keptText(std::string_view bytes) {
    if (pieces_.empty() || !pieces_.back().fileName.empty()) pieces_.push_back({0, 0, {}, {}, {}});
    pieces_.back().text.append(bytes);
  }
  Program& program_;
  ExtractionRecord& record_;
  ProgressDots dots_;
  const ModuleSplitter* splitter_ = nullptr;
  const std::int16_t mainChannel_;
  const bool keepsText_;
  // Room for a long line's bytes read again.
  static constexpr std::size_t kAgainBlock = 1 << 16;
  std::unique_ptr<char[]> again_;
  bool inRoutine_ = false;
  bool waiting_ = false;
  std::uint64_t offset_ = 0;
  std::string fileName_;
  std::vector<Piece> pieces_;
};

}  // namespace

void splitIntoModuleFiles(Program& program, const std::string& name, ExtractionRecord& record) {
  atLine(trap_line::kExtractAll, [&] {
    SharedState& state = program.state;
    FileChannels& files = program.files;
    // Module names are of any length: the reading keeps every name.
    const std::string sourceName(beginExtraction(program, record, name, NameShape{}).name);
    const std::int16_t source = state.inputChannel;
    // The main file takes its name first: no module takes the program's.
    const std::int16_t mainChannel = files.freeChannel();
    openNewFile(program, record, mainStem(sourceName), mainChannel);

    ModuleFiles modules(program, record, progressLabel(program, name).size(), mainChannel);
    ModuleSplitter splitter(modules);
    modules.takeFormFrom(splitter);
    const auto block = std::make_unique_for_overwrite<char[]>(kSourceBlock);
    while (const std::size_t got = files.readBytes(source, block.get(), kSourceBlock))
      splitter.feed({block.get(), got});
    splitter.finish();
    modules.finishMain(source, block.get(), kSourceBlock);
    files.closeChannel(mainChannel);
    files.closeChannel(source);
    showExtractionSummary(program, name);
  });
}

namespace {

// The dry run of openNewFile.
std::string newFileNameFor(Program& program, ExtractionRecord& record, const FileStem& stem) {
  for (int number = 1;; ++number) {
    const std::string name = numberedFileName(stem, number);
    if (record.isTaken(name)) continue;
    const std::optional<FileFacts> facts =
        program.files.output().examine(name, 1, Provenance::Kind::kModule);
    if (!mayWriteOver(record, moduleRecord(record), facts)) continue;
    // Opening keeps the file that stands at the name, under its entry's name.
    if (!facts) {
      record.recordWritten(name);
      return name;
    }
    record.recordWritten(facts->name, facts->identity);
    return facts->name;
  }
}

}  // namespace

std::string moduleFileNameFor(Program& program, ExtractionRecord& record,
                              std::string_view firstLine) {
  return newFileNameFor(program, record,
                        {moduleStem(firstLine, program.files.encodingOf(program.state.inputChannel))});
}

std::string mainFileNameFor(Program& program, ExtractionRecord& record,
                            std::string_view sourceName) {
  return newFileNameFor(program, record, mainStem(sourceName));
}

}  // namespace kestrin
