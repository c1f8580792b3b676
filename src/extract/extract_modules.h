// The split into modules (kestrin --modules): every routine of a source
// into a module file of its own, written exactly as it stands in the
// source, and the rest of the program into a main file under the
// source's own name, with one include line in place of each routine, so
// that the program builds again from the pieces (see module_split.h).
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

struct Program;
class ExtractionRecord;

// Splits the source `name` into modules in the output directory, with
// the progress row, clicks, summary and chime of an extraction.  Every
// file records this source as a module's (provenance.h) and is written
// only where nothing stands (created exclusively) or over a file that
// records the same, which it refreshes; any other file at a name, or a
// name that this run has written, gives a numbered name instead
// (Name2.bas, Name3.bas, ...).  The
// main file is named first, then each module in the order the routines
// stand; each is told to program.report as it is made.  `record` may
// hold the files of earlier sources of the run (ExtractionRecord::Scope).
// Error trap line 1300, as the extraction of all routines.
void splitIntoModuleFiles(Program& program, const std::string& name, ExtractionRecord& record);

// The dry run of naming a module: the file name that the module of a
// routine with this first line would be given now, by the same rules and
// `record` as splitIntoModuleFiles; records it, so that later routines of
// the dry run are numbered past it.  Opens, creates and changes nothing.
std::string moduleFileNameFor(Program& program, ExtractionRecord& record,
                              std::string_view firstLine);
// The same for the main file of the source that stands in its directory
// as `sourceName` (a path, or a name).
std::string mainFileNameFor(Program& program, ExtractionRecord& record,
                            std::string_view sourceName);

}  // namespace kestrin
