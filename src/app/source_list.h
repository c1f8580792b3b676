// The list of sources that kestrin --files0-from reads: names each ended
// by a NUL byte, as `find -print0`, `git ls-files -z` and `xargs -0`
// write them, any number of them, for one run that knows them all from
// its start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"

namespace kestrin {

struct SourceList {
  // The names in their order; a last name without its NUL counts too.
  std::vector<std::string> names;
  // What is said of the list itself, without the leading "kestrin: ":
  // each empty name ("LIST:3: invalid zero-length file name"), which
  // names no source and makes the run a failed one.
  std::vector<std::string> complaints;
  // Why the list could not be read (the system's reason), empty when it
  // was read to its end.
  std::string failure;
};

// Splits the text of a list named `listName` (for the complaints).
SourceList splitSourceList(std::string_view text, std::string_view listName);

// Reads the list `file` ("-": standard input) to its end, through `disk`.
SourceList readSourceList(Disk& disk, const std::string& file);

}  // namespace kestrin
