// The directory that routine files go into (kestrin -o DIR): made with
// its parents when missing, then held open, so that every routine file
// is made relative to its descriptor and never by a path pasted together.
// DIR's own path is the user's choice and is followed as given, links
// included.
#pragma once

#include <string>

#include "files/disk.h"

namespace kestrin {

class OutputDirectory {
 public:
  // What is done when the directory is missing: it is made with its
  // parents, or (for a run that writes nothing) left missing.
  enum class Missing { kMake, kLeave };
  // Makes `path` and its missing parents, as `missing` says, and opens
  // it.  On failure, `failure()` holds the reason ("Not a directory",
  // "Permission denied"...), and no descriptor is held; a directory left
  // missing is no failure, but holds no descriptor either.
  // Every call goes to `disk`, which must outlive it.
  OutputDirectory(Disk& disk, std::string path, Missing missing = Missing::kMake);
  ~OutputDirectory();
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  bool isMissing() const { return missing_; }
  const std::string& failure() const { return failure_; }
  int descriptor() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  Disk& disk_;
  std::string path_;
  int fd_ = -1;
  bool missing_ = false;
  std::string failure_;
};

}  // namespace kestrin
