// The options Kestrin takes before it reads its command tail, read by
// the C library's getopt_long.
//
//   -h, --help      the usage text
//   -V, --version   the version
//   -C DIR, -CDIR   work in DIR, as if started there (several apply in
//                   turn, each from the one before, as with make and tar)
//   --list          list the routines of the source that the command
//                   tail names, for a script, instead of extracting them
//   -o DIR, -oDIR, --output DIR, --output=DIR
//                   routine files go into DIR, made when missing (the
//                   last one given counts)
//   --each          every argument of the tail is a source, extracted
//                   in turn
//   --files0-from=FILE, --files0-from FILE
//                   the sources are the names that FILE holds, each
//                   ended by a NUL byte ("-": standard input), taken as
//                   --each takes its arguments; no operand may be given
//                   beside it (the last one given counts)
//   --modules       each source split into module files and a main
//                   file that includes them (needs -o DIR)
//   --              the end of the options: every argument after it
//                   belongs to the command tail
//
// A long option may be shortened to any beginning that no other long
// option shares (--out, --ea).  Options may stand before, between or
// after the arguments of the command tail, which keep their order.  Short
// options are given one to an argument ("-hV" is refused).  Any other
// argument beginning with "-" is refused: no source name can begin with
// one, and a routine name that does is given after "--" (or after a
// slash, as "/-name").  --list or --each without the source they need,
// and --modules without -o, without a source or with a routine name, are
// refused here too.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrin {

struct Options {
  enum class Action { kRun, kHelp, kVersion, kRefuse };
  // The first of help, version or refusal met, reading from the left;
  // kRun when there is none.
  Action action = Action::kRun;
  // For kRefuse: why, without the leading "kestrin: " (the first fault
  // met, reading from the left; then what the options lack together).
  std::string refusal;
  // --list: the routines are listed, not extracted.
  bool listForScripts = false;
  // The directories of -C, in the order given.
  std::vector<std::string> directories;
  // The output directory of -o; empty when none was given.
  std::string outputDirectory;
  // --each: every argument of the tail is a source.
  bool each = false;
  // --files0-from: the file that names the sources ("-": standard input).
  std::optional<std::string> sourceList;
  // --modules: the sources are split into modules (-o DIR required).
  bool modules = false;
  // The arguments that make the command tail.
  std::vector<std::string> tail;
};

Options parseOptions(const std::vector<std::string>& args);

}  // namespace kestrin
