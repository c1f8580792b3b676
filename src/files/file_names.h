// The rules for the file names that Kestrin's file operations take.
//
// Kestrin works only in the current directory, and the programs it serves
// were written for a file system that ignores letter case: they build
// lower-case names and expect them to find the upper- or mixed-case files
// of the directory.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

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

// The entry of the current directory that `name` stands for: `name`
// itself when an entry of exactly that name exists; else the entry whose
// name matches when letter case is ignored, and when several do, the first
// of them in byte order (so "DEMO.BAS" before "Demo.bas" before
// "demo.BAS"), which gives the same answer every time; else `name`
// unchanged (no such entry).
std::string resolveFileName(std::string_view name);

// resolveFileName with a memory of the current directory's names, so
// that a name not found as spelt costs no reading of the whole directory.
// The memory is kept true by the kernel's notices of entries made,
// removed and renamed there (inotify), whoever makes the change; without
// such notices, or when they overflow, the directory is read again.
class DirectoryNames {
 public:
  DirectoryNames();
  ~DirectoryNames();
  DirectoryNames(const DirectoryNames&) = delete;
  DirectoryNames& operator=(const DirectoryNames&) = delete;

  std::string resolve(std::string_view name);

 private:
  bool current();  // the memory holds the current directory, up to date
  void rebuild();
  void applyNotices();
  void forget();

  int notifyFd_ = -1;
  int watch_ = -1;
  bool valid_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  // Names by their lower-case form; each set in byte order.
  std::map<std::string, std::set<std::string>, std::less<>> names_;
};

}  // namespace kestrin
