#pragma once

#include <string>
#include <string_view>

namespace kestrin {

struct Program;
class ExtractionRecord;

// Routine files: the name taken from a routine's first line (in
// state.currentLine), the file opened on state.outputChannel, the header.
//
// A routine file never replaces the source file being read, a routine
// file written earlier in the same extraction (`record`), a
// symbolic link, anything else that is no regular file, a file that may
// not be written, or a non-empty file that does not begin with a routine
// header ("'> "): the routine then gets the first free name among its
// stem numbered 2, 3, ... (Init2, ReportH2, Report10).  A routine file
// takes the line end of the source (state.inputChannel).  Every file
// opened is told to program.report under its name in the directory.
void openSubFile(Program& program, ExtractionRecord& record);
void openFunctionFile(Program& program, ExtractionRecord& record);
void makeOutputName(Program& program);
void writeRoutineHeader(Program& program, std::string_view firstLine);

}  // namespace kestrin
