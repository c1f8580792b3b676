#include "app/driver.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/command_line.h"
#include "app/main_menu.h"
#include "app/source_operands.h"
#include "basic/basic_error.h"
#include "basic/trap_lines.h"
#include "program/chime.h"
#include "extract/extract_all.h"
#include "extract/extract_modules.h"
#include "extract/extract_named.h"
#include "extract/extraction_record.h"
#include "extract/progress_row.h"
#include "extract/routine_in_work.h"
#include "extract/routine_listing.h"
#include "extract/script_listing.h"
#include "program/error_trap.h"
#include "program/title_screen.h"

namespace kestrin {
namespace {

// The work on the accepted source state.entry: its listing for scripts,
// or the extraction (given its own copy of the name).
void workOnSource(Program& program, Work work, bool modules) {
  SharedState& state = program.state;
  if (work == Work::kListForScripts) {
    listRoutinesForScripts(program, state.entry,
                           modules ? ListedFiles::kModules : ListedFiles::kRoutineFiles);
    return;
  }
  const std::string name = state.entry;
  if (modules) {
    ExtractionRecord record;
    splitIntoModuleFiles(program, name, record);
  } else if (state.targetName.empty())
    extractAllRoutines(program, name);
  else
    extractNamedRoutine(program, name);
}

// A path that leads to no source is said with the system's reason, where
// and as a missing name of the directory is said, and its run ends (with
// --each, the next source is taken).  The name rules could only refuse
// it, and their advice is for names, not paths.
[[noreturn]] void refuseSourcePath(Program& program, const std::string& path, const std::string& reason) {
  Console& console = program.console;
  if (program.state.displayMode == "C") console.setColor(12);
  console.locate(23, 1);
  const std::string_view lead = "  Error: ";
  // The end of a long path is shown, so that the line keeps to its row.
  const std::size_t room = Screen::kCols - 1 - lead.size() - 2 - reason.size();
  console.print(lead);
  console.printLine(shownSourceName(path, room) + ": " + reason);
  program.report.message("Error: " + path + ": " + reason);
  reportFailure(program, path, reason);
  if (!inQuietRun(program)) {
    playChime(console, 0.2f);
    console.pause(2);
  }
  endRunOrSource(program);
}

// The source operand as given (a path or a ".bas" name that names its
// file) taken into state.entry; false when the name rules are to judge
// it.  A path that leads to no source is refused.
bool takeGivenSource(Program& program, const std::vector<std::string>& operands) {
  Disk& disk = program.files.sources().disk();
  const std::string& source = operands.front();
  if (namesSourceAsGiven(disk, source)) {
    takeSourceAsGiven(program, operands);
    return true;
  }
  if (const std::string why = whyPathIsNoSource(disk, source); !why.empty())
    refuseSourcePath(program, source, why);
  return false;
}

// The menu and the work chosen there, until the program ends.
[[noreturn]] void runMainLoop(Program& program, Work work, bool modules) {
  SharedState& state = program.state;
  for (;;) {
    runMainMenu(program);
    if (state.listToScreen == 1) {
      listRoutineNames(program);
      state.listToScreen = 0;
      showTitle(program);
      continue;
    }
    // A run started with a command tail ends after its one piece of
    // work, here and only here; from the menu, the title comes back and
    // the menu follows.
    workOnSource(program, work, modules);
    if (!state.commandTail.empty()) sayFarewell(program);
    showTitle(program);
  }
}

// A failure inside the trap itself is not trapped again: the program
// ends at once with status 1, its end actions run (so the files written
// so far are stored) and nothing more shown.  Should even that end fail,
// the program ends without it.
ProgramEnd endAtOnce(Console& console) {
  try {
    console.endProgram(1);
  } catch (const BasicError&) {
    return ProgramEnd{1, 0};
  } catch (const std::bad_alloc&) {
    return ProgramEnd{1, 0};
  } catch (const ProgramEnd& end) {
    return end;
  }
}

std::string counted(long long n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A line of the run's summary in `width` columns: the end of a longer one
// is cut, its beginning (a name) stands.
std::string cutToWidth(std::string line, std::size_t width) {
  if (line.size() > width) line = line.substr(0, width - 3) + "...";
  return line;
}

// The one summary of a run of several sources on a terminal: below the
// title, what the run did, the sources done once as an earlier source's
// file and those that held no routine (by name, as many as the row holds), then the sources that failed and why, as many as
// fit and then how many more; one chime, one pause that a key cuts short.
// Every failure is said on standard error too, after the farewell.
void showRunSummary(Program& program) {
  Console& console = program.console;
  const RunOfSources& run = program.run;
  const bool colour = program.state.displayMode == "C";
  constexpr int kFirstRow = 14;
  constexpr int kLastRow = 23;
  const std::string blankRow(Screen::kCols, ' ');
  for (int row = kFirstRow - 1; row <= kLastRow + 1; ++row) {
    console.locate(row, 1);
    console.print(blankRow);
  }
  if (colour) console.setColor(14);
  console.locate(kFirstRow, 2);
  console.print("* COMPLETED!! * ");
  console.print(counted(run.count, "source", "sources") + ", " + counted(run.routines, "routine", "routines") +
                ", " +
                (run.modules ? counted(run.filesWritten, "file", "files")
                             : counted(run.filesWritten, "routine file", "routine files")) +
                " written");
  // The sources done once as another's file, then those that held no
  // routine (by name, as many as the row holds).
  std::string line;
  if (run.doneOnce > 0)
    line = counted(run.doneOnce, "source", "sources") + " the same file as an earlier one, done once";
  if (!run.withoutRoutines.empty()) {
    if (!line.empty()) line += "; ";
    line += counted(static_cast<long long>(run.withoutRoutines.size()), "source", "sources") +
            " without a SUB or FUNCTION: ";
    constexpr std::size_t kWidth = Screen::kCols - 2;
    for (std::size_t i = 0; i < run.withoutRoutines.size() && line.size() <= kWidth; ++i)
      line += (i == 0 ? "" : ", ") + run.withoutRoutines[i];
  }
  if (!line.empty()) {
    console.locate(kFirstRow + 1, 2);
    console.print(cutToWidth(line, Screen::kCols - 2));
  }
  if (!run.failures.empty()) {
    if (colour) console.setColor(12);
    console.locate(kFirstRow + 2, 2);
    console.print(counted(static_cast<long long>(run.failures.size()), "source", "sources") + " failed:");
    constexpr std::size_t kRoom = kLastRow - (kFirstRow + 3) + 1;
    const std::size_t shown = run.failures.size() <= kRoom ? run.failures.size() : kRoom - 1;
    constexpr std::size_t kWidth = Screen::kCols - 4;
    for (std::size_t i = 0; i < shown; ++i) {
      console.locate(kFirstRow + 3 + static_cast<int>(i), 4);
      console.print(cutToWidth(run.failures[i], kWidth));
    }
    if (shown < run.failures.size()) {
      console.locate(kFirstRow + 3 + static_cast<int>(shown), 4);
      console.print("and " + std::to_string(run.failures.size() - shown) + " more");
    }
  }
  playChime(console, 0.5f);
  console.pause(run.failures.empty() ? 1 : 3);
}

// kestrin --each: every argument a source, extracted (or, with --list,
// listed) in turn, all into one record, so that no routine file of the
// run replaces another, nor any of its sources: they are all taken from
// the start.  A
// source that is refused or fails is said (the trap's row, its words for
// the shell), what it left open is closed, and the next one is taken;
// the run then ends with status 1.  A source whose file an earlier
// source opened already is said and passed over, no failure.  On a terminal the run shows one
// screen: the progress row counts the sources, no source pauses or
// chimes, and one summary ends the run.
[[noreturn]] void workOnEach(Program& program, const std::vector<std::string>& sources, Work work,
                             bool modules) {
  SharedState& state = program.state;
  ExtractionRecord run(ExtractionRecord::Scope::kWholeRun);
  program.severalSources = true;
  program.run.count = static_cast<int>(sources.size());
  program.run.onScreen = program.console.isInteractive() && work == Work::kExtract;
  program.run.modules = modules;
  program.files.keepDirectorySnapshotForRun();
  for (const FileIdentity& source : filesNamedBy(program.files.sources(), sources)) run.recordSource(source);
  bool failed = false;
  for (const std::string& source : sources) {
    const int statusBefore = program.exitStatus;
    ++program.run.position;
    state.routineCount = 0;
    run.nameSourceAsGiven(source);
    try {
      if (!takeGivenSource(program, {source})) {
        parseSourceOperand(program, source);
        runMainMenu(program);
      }
      const std::string name = state.entry;
      if (work == Work::kListForScripts)
        listRoutinesForScripts(program, name, run,
                               modules ? ListedFiles::kModules : ListedFiles::kRoutineFiles);
      else if (modules)
        splitIntoModuleFiles(program, name, run);
      else
        extractAllRoutines(program, name, run);
    } catch (const BasicError& error) {
      // The trap's own report, without its farewell.
      program.files.abandonAll();
      try {
        showRuntimeError(program, error, error.lineNumber() != 0 ? error.lineNumber() : trap_line::kDriver);
      } catch (const BasicError&) {
        // A failure inside the trap's report is not trapped again.
        throw endAtOnce(program.console);
      }
    } catch (const SourceGivenUp&) {
      program.files.abandonAll();
    } catch (const SourceDoneEarlier& done) {
      // Its file was done under the earlier name: doing it again would
      // only make a second, numbered copy of every routine file.  Said,
      // and no failure.
      program.files.abandonAll();
      program.report.closingLine(source + ": the same file as " + done.earlier + ", done once");
      ++program.run.doneOnce;
    }
    if (program.exitStatus != 0) failed = true;
    program.exitStatus = statusBefore;
    program.run.routines += state.routineCount;
  }
  if (program.run.onScreen) showRunSummary(program);
  program.run = RunOfSources{};
  program.severalSources = false;
  program.exitStatus = failed ? 1 : 0;
  sayFarewell(program);
}

// Start-up and the main loop, every statement of the driver in line 10.
void runTrapped(Program& program, const std::vector<std::string>& args, const RunSettings& settings) {
  atLine(trap_line::kDriver, [&] {
    detectDisplay(program);
    if (program.state.displayMode == "C") program.console.setColor(14, 1);
    showTitle(program);
    if (settings.each) workOnEach(program, args, settings.work, settings.modules);
    // A source named exactly as given is that file: no menu, no name
    // rules; the run makes its one pass and ends.
    if (!args.empty() && takeGivenSource(program, args)) {
      workOnSource(program, settings.work, settings.modules);
      sayFarewell(program);
    }
    program.state.commandTail = commandTailOf(args);
    parseCommandLine(program);
    runMainLoop(program, settings.work, settings.modules);
  });
}


// What the end leaves behind, said once the terminal is given back: the
// files the end action found still open (a routine cut off by a signal or
// a failure), and a store that failed there, which makes a normal end a
// failed one.
// The files are named as the user reaches them (DIR/NAME with an output
// directory); a store whose failure the trap has told already, with its
// file and reason, is not told twice.
ProgramEnd withLastWords(ProgramEnd end, const FileChannels& files, const Program& program) {
  end.programFailed = end.signal == 0 && end.exitStatus == 1;
  for (const std::string& name : files.unfinishedAtEnd())
    end.lastWords.push_back(files.output().shown(name) +
                            " is incomplete: the run ended while it was being written");
  if (const int error = files.failedEndStore(); error != 0) {
    const int reason = files.failedEndStoreReason();
    const std::string shown = files.output().shown(files.failedEndStoreName());
    const auto& told = program.filesNamedByTrap;
    if (std::find(told.begin(), told.end(), shown) == told.end())
      end.lastWords.push_back(shown + ": could not be stored in full: " +
                              (reason != 0 ? std::string(std::strerror(reason))
                                           : "error " + std::to_string(error)));
    if (end.signal == 0 && end.exitStatus == 0) end.exitStatus = 1;
  }
  return end;
}

}  // namespace

void detectDisplay(Program& program) {
  atLine(trap_line::kDisplay, [&] {
    program.state.displayMode.assign(1, program.console.isMonochrome() ? 'M' : 'C');
  });
}

ProgramEnd runProgram(Console& console, Report& report, const std::vector<std::string>& args,
                      Disk& disk, const RunSettings& settings) {
  // Made first, so that its end action (storing and closing the channels
  // still open) is registered before anything can end the program.
  FileChannels files(console, disk);
  for (const FileIdentity& file : settings.keptUnwritten) files.keepUnwritten(file);
  if (settings.output) files.setOutputFolder(*settings.output);
  Program program{SharedState{}, console, files, report};
  try {
    try {
      runTrapped(program, args, settings);
    } catch (const BasicError& error) {
      // The trap: the stretch that claimed the error gives its line.
      const int line = error.lineNumber() != 0 ? error.lineNumber() : trap_line::kDriver;
      try {
        onRuntimeError(program, error, line);
      } catch (const BasicError&) {
        return withLastWords(endAtOnce(console), files, program);
      } catch (const std::bad_alloc&) {
        return withLastWords(endAtOnce(console), files, program);
      }
    }
  } catch (const ProgramEnd& end) {
    return withLastWords(end, files, program);
  }
  return ProgramEnd{program.exitStatus, 0};  // not reached: every end throws
}

}  // namespace kestrin
