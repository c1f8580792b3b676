// The routine listing for scripts (kestrin --list NAME [ROUTINE]): one
// line per routine that the extraction would take, five fields apart by
// tabs -- the routine's name, its kind, the line numbers of its first and
// of its end line, and the routine file that an extraction started now
// would write -- and nothing written into the directory.  Over several
// sources in one run (kestrin --each --list A B ...) a sixth field names
// the source, so that one process lists a whole tree.
//
// The fields:
// - name: the first line's text where the file name is taken from (the
//   first byte after the keyword that is no blank), up to the first
//   blank, tab, "(", ":" or "'": whole, not cut to 8 characters.  Empty
//   when the line holds none ("SUB" alone).  A control byte (below 32, or
//   127) shows as "?": the source's bytes never steer the terminal that
//   reads the listing.
// - kind: the first line's keyword (SUB, FUNCTION, CONSTRUCTOR,
//   DESTRUCTOR, OPERATOR, PROPERTY or DEF), as the extraction takes them
//   (line_kinds.h): "Private Sub Init" is a SUB named Init.
// - first and end line, counted from 1.  The end line is the line that
//   ends the routine (the first line itself for a routine of one line); a routine that has none ends at the last line its
//   routine file receives: the line before the first line that cuts it
//   short (the next routine begun while it is open), else the source's
//   last line.
// - file: the routine file's name as the extraction would choose it now,
//   numbered names included (see routineFileNameFor).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "extract/line_kinds.h"
#include "extract/routine_splitter.h"

namespace kestrin {

class ExtractionRecord;
struct Program;

// Where one routine stands in its source.
struct RoutineSpan {
  RoutineKind kind = RoutineKind::Sub;
  std::uint64_t firstLine = 0;
  std::uint64_t endLine = 0;
  std::string firstLineText;
};

// Fed a source's lines, tells each routine that the splitter's rules
// take, once its end is known.  Routines come in the order they begin.
class RoutineSpans {
 public:
  explicit RoutineSpans(SplitRules rules) : splitter_(rules) {}

  // Takes the next line; the routines that it completes, in the order
  // they began: none, one (by its end line, or cut short by the next
  // routine begun while it is open) or two (one cut short by a routine
  // of one line, then that one).  They stay valid until the next call.
  std::span<const RoutineSpan> line(std::string_view text);
  // The end of the source: the routine still open, or nullptr.
  const RoutineSpan* finish();
  // Whether the line just taken began a routine.
  bool lineBegan() const { return lineNumber_ != 0 && began_ == lineNumber_; }
  // The number of the line just taken, counted from 1.
  std::uint64_t lineNumber() const { return lineNumber_; }
  // For a caller that takes the lines which go on unchanged (see
  // RoutineSplitter::passesUnchanged) without line(): the splitter that
  // judges them, and how many were taken so.
  const RoutineSplitter& splitter() const { return splitter_; }
  void passLines(std::size_t count) { lineNumber_ += count; }

 private:
  RoutineSplitter splitter_;
  std::uint64_t lineNumber_ = 0;
  std::uint64_t began_ = 0;  // the line that began the last routine
  RoutineSpan open_;
  std::array<RoutineSpan, 2> done_;
};

// The name field of a routine's first line.
std::string_view listedRoutineName(std::string_view firstLine);

// One line of the listing, without its line end; the control bytes of
// every field (a tab, a line end) as "?", so that the fields stay apart.
// With several sources in one run (`source` not empty) a sixth field
// names the routine's source, as the run was given it.
std::string listingLine(const RoutineSpan& routine, std::string_view fileName,
                        std::string_view source = {});

// The files a listing names in its fifth field: the routine files of an
// extraction, or the module files of the split into modules (kestrin
// --list --modules), whose main file takes its name before them.
enum class ListedFiles { kRoutineFiles, kModules };

// Lists the routines of the source `name` to program.report (listedRoutine),
// those whose first line holds state.targetName when it is not "", by the
// extraction's rules.  Reads the source on state.inputChannel and writes
// nothing.  Counts the routines as the extraction does: the one after
// the 32,767th is error 6, once the routines before it are listed.
// Error trap line 1700, as the screen listing.
void listRoutinesForScripts(Program& program, const std::string& name,
                            ListedFiles files = ListedFiles::kRoutineFiles);
// The same for one source of several in one run (kestrin --each --list):
// `record` holds the whole run's routine files, as the extraction's does,
// and every line names the source in a sixth field.
void listRoutinesForScripts(Program& program, const std::string& name, ExtractionRecord& record,
                            ListedFiles files = ListedFiles::kRoutineFiles);

}  // namespace kestrin
