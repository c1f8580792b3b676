// Provenance: the record a routine file keeps of where it came from, so
// that a later run tells its own routine files (which it refreshes) from
// those of another source (which it leaves alone, taking a numbered name),
// whatever order the runs come in.
//
// The record is kept with the file itself, as an extended attribute of
// the open descriptor (fgetxattr, fsetxattr): it goes where the file goes
// when renamed, never lies about a file that was replaced by another at
// the name, and costs no file of its own in the directory.  A plain `cp`
// leaves it behind, as does a file system that keeps none (FAT, tmpfs
// without user attributes): such a file has no record, and is judged by
// its first bytes alone, as before records were kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/disk.h"

namespace kestrin {

struct Provenance {
  // What the record names, by the canonical path (realpath) of a source,
  // compared byte for byte: the source a routine file was split from
  // (kSource), or the source whose split into modules wrote a module file
  // or a main file (kModule).  Each kind has an attribute name of its own
  // (attributeOf), so that a routine file is never taken for a module.
  enum class Kind { kSource, kModule };
  Kind kind = Kind::kSource;
  std::string path;
  bool operator==(const Provenance&) const = default;
};

// The extended attribute that keeps a record of `kind`.
const char* attributeOf(Provenance::Kind kind);

// The record of `kind` of the file open on `fd`; nullopt when it has
// none, or its file system keeps none.
std::optional<Provenance> readProvenance(Disk& disk, int fd,
                                         Provenance::Kind kind = Provenance::Kind::kSource);

// Gives the file open on `fd` the record `provenance`; false when its
// file system keeps none (or refuses it), which is no failure of the file.
bool keepProvenance(Disk& disk, int fd, const Provenance& provenance);

}  // namespace kestrin
