#pragma once

#include <string>
#include <string_view>

#include "extract/line_kinds.h"

namespace kestrin {

struct Program;
class ExtractionRecord;

// Routine files: the name taken from a routine's first line (in
// state.currentLine, from where the recogniser says its name begins), the
// file opened on state.outputChannel, the header.
//
// A routine file goes into the output's folder (the current directory,
// or the one of -o), opened there by its guarded open.  It never replaces
// the source file being read, a routine file written earlier in the same
// extraction (`record`), a symbolic link, anything else that is no
// regular file, a file of more than one link, a file that may not be
// written, or a non-empty file that does not begin with a routine header
// ("'> "): the routine then gets the first free name among its stem
// numbered 2, 3, ... (Init2, ReportH2, Report10).  A routine file takes
// the line end of the source (state.inputChannel).  Every file opened is
// told to program.report under its name in the directory, as the user
// reaches it (DIR/NAME with -o).
void openSubFile(Program& program, ExtractionRecord& record);
void openFunctionFile(Program& program, ExtractionRecord& record);
void makeOutputName(Program& program);
void writeRoutineHeader(Program& program, std::string_view firstLine);

// The dry run of opening a routine file: the name under which the file
// for a routine with this first line would be written now, as
// it would stand in the directory, by the same rules and the same record
// (`record`) as openSubFile and openFunctionFile.  Opens,
// creates and changes no file, but records the name as written, so that
// the later routines of the same dry run are numbered past it.  Uses
// state.outputName as its scratch; makeOutputName carries line 300.
std::string routineFileNameFor(Program& program, ExtractionRecord& record,
                               std::string_view firstLine);

}  // namespace kestrin
