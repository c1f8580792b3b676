// How the operands of the command line name their sources.
//
// An operand that names an existing regular file exactly as given -- a
// path (it holds a "/"), or a name that ends in ".bas" in any letter case
// (a long name, a DOS name with "-" or "#", NIBBLES.BAS beside
// nibbles.bas) -- is that file.  Any other operand follows the source
// name rules (kestrin demo is demo.bas, even where a file "demo" exists).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"
#include "files/folder.h"

namespace kestrin {

// True when `operand` names its source exactly as given: see above.  A
// symbolic link counts as the file it leads to.
bool namesSourceAsGiven(Disk& disk, std::string_view operand);

// A path (an operand holding a "/") names no file of the directory by
// the name rules, which refuse every "/": only the file it leads to can
// be meant.  Why it leads to no source: the system's reason ("No such
// file or directory", "Is a directory", ...) or "is not a regular file";
// empty when it is no path or leads to a regular file.
std::string whyPathIsNoSource(Disk& disk, std::string_view operand);

// Without --each, a second operand that does not begin with "/" and
// names an existing ".bas" file of the current directory (as given, or
// with ".bas" added; letter case ignored), or a path to a regular file,
// would be taken for a routine name by mistake: the refusal that says so and how to write either
// meaning, without the leading "kestrin: "; empty when there is none.
std::string refusedSecondOperand(Disk& disk, const std::vector<std::string>& tail);

// The files that a run of several sources (--each, --files0-from) may
// read, known before its first source is taken, so that no routine file
// of the run goes over any of them, wherever it stands in the list: for
// every operand, the regular file it names as given (a link counts as
// the file it leads to) and the one the name rules would take in the
// current directory (letter case ignored, ".bas" added to a name
// without a dot).  One reading of the directory (`sources`, the current
// one) serves every operand.
std::vector<FileIdentity> filesNamedBy(Folder& sources, const std::vector<std::string>& operands);

// The split into modules writes a main file under each source's own
// name, so never into a source's own directory: the first of `sources`
// whose directory (the directory its path names, or the current one for
// a name) is the directory `output` (the same device and inode, however
// either is spelt) gives the refusal, which names the directory as
// `outputPath`, without the leading "kestrin: "; empty when there is none.
std::string refusedModulesDirectory(Disk& disk, const std::vector<std::string>& sources,
                                    const Folder& output, const std::string& outputPath);

}  // namespace kestrin
