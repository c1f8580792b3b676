// The rules for the file names that Kestrin's file operations take.
//
// Names are those of one directory, never paths: the current directory
// for sources, the current one or the directory of -o for routine files.
// The programs Kestrin serves were written for a file system that ignores
// letter case: they build lower-case names and expect them to find the
// upper- or mixed-case files of the directory.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/disk.h"

namespace kestrin {

// Throws BasicError 64 for a name that no file operation accepts: one that
// holds a byte below 32, any of  " + , : ; < = > [ ] |  or a "/".  A colon
// is refused wherever it stands: on a DOS system it could follow a drive
// letter, but there are no drive letters here.
void checkFileName(std::string_view name);
// True for a byte that checkFileName refuses.
bool isRefusedInFileName(unsigned char c);

// True when a and b are the same name but for the case of A-Z / a-z.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// The entry of the directory `dir` (a descriptor, AT_FDCWD for the
// current directory) that `name` stands for: `name`
// itself when an entry of exactly that name exists; else the entry whose
// name matches when letter case is ignored, and when several do, the first
// of them in byte order (so "DEMO.BAS" before "Demo.bas" before
// "demo.BAS"), which gives the same answer every time; else `name`
// unchanged (no such entry).
std::string resolveFileName(Disk& disk, std::string_view name, int dir = AT_FDCWD);

// The names that a reading of a directory keeps (see
// DirectoryNames::snapshot): at most `longest` bytes long and ending in
// `suffix` when letter case is ignored.  Every name by default.
struct NameShape {
  std::size_t longest = std::string_view::npos;
  std::string_view suffix;
  bool fits(std::string_view name) const {
    return name.size() <= longest && name.size() >= suffix.size() &&
           sameNameIgnoringCase(name.substr(name.size() - suffix.size()), suffix);
  }
};

// The names of one directory (the current one unless told another by
// its descriptor), for resolveFileName's rule (the one
// place that applies it).  Until snapshot() is called, and after
// forget(), resolve() is resolveFileName and sees every change, whoever
// makes it.  snapshot() reads the directory once; resolve() then answers
// from that reading without asking the disk, kept current by added() for
// the entries the caller itself makes.  That serves a run
// that makes thousands of names in a row (an extraction): a name costs no
// system call, where looking each up would cost a reading of the whole
// directory for every new one.  Changes made by others meanwhile go
// unseen, so a caller that creates must still do so exclusively.
class DirectoryNames {
 public:
  // What the reading says about one entry: its d_type (DT_REG for a
  // regular file, DT_UNKNOWN where the file system does not tell).
  using EntryType = unsigned char;

  // `dir`: the directory's descriptor (AT_FDCWD: the current one); it
  // stays the caller's.  Every reading goes to `disk`.
  explicit DirectoryNames(Disk& disk, int dir = AT_FDCWD);
  ~DirectoryNames();
  DirectoryNames(const DirectoryNames&) = delete;
  DirectoryNames& operator=(const DirectoryNames&) = delete;

  std::string resolve(std::string_view name);
  // resolve(), telling also the type of the entry it gives when the
  // snapshot holds one (nullopt: no such entry, or no snapshot held).
  std::string resolve(std::string_view name, std::optional<EntryType>& type);

  // The directory whose names these are, from now on (its snapshot
  // forgotten).
  void moveTo(int dir);
  int directory() const { return dir_; }

  // Reads the directory (again); false, and no snapshot held,
  // when it cannot be read, at once or midway.  Error 67 (7) when no descriptor (no memory)
  // is left to read it, here and in resolve().  Only the names of
  // `shape` are kept: a name of another shape is looked up on the disk
  // as it comes, so that a directory crowded with files that the caller
  // never asks for costs its one reading and nothing for each of them.
  bool snapshot(NameShape shape = {});
  void forget();
  bool holdsSnapshot() const { return held_; }
  // The caller made the entry `entry`.
  void added(std::string_view entry, EntryType type);

 private:
  // The entries whose names match one name ignoring case, in byte order;
  // nearly always a single one.
  struct Entry {
    std::string name;
    EntryType type;
  };
  using Bucket = std::vector<Entry>;
  // Buckets by the lower-case form of their names.
  using Entries = std::unordered_map<std::string, Bucket>;
  static Entries readDirectory(Disk& disk, int dir, bool& readable, NameShape shape = {});
  static void insert(Entries& entries, std::string_view name, EntryType type);
  // resolveFileName's rule on one reading of the directory.
  static const Entry* choose(const Entries& entries, std::string_view name);
  friend std::string resolveFileName(Disk& disk, std::string_view name, int dir);

  Disk& disk_;
  int dir_;
  bool held_ = false;
  NameShape shape_;
  Entries entries_;
};

}  // namespace kestrin
