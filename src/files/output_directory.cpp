#include "files/output_directory.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace kestrin {

OutputDirectory::OutputDirectory(Disk& disk, std::string path, Missing missing)
    : disk_(disk), path_(std::move(path)) {
  if (path_.empty()) {
    failure_ = std::strerror(ENOENT);
    return;
  }
  int made = 0;
  if (missing == Missing::kMake && disk_.makeDirectories(path_) != 0) made = errno;
  // The open says best what stands in the way (a file of that name: "Not
  // a directory"); the making's reason only when the open has none.
  fd_ = disk_.openDirectoryAt(AT_FDCWD, path_);
  if (fd_ >= 0) return;
  if (missing == Missing::kLeave && errno == ENOENT) {
    missing_ = true;
    return;
  }
  failure_ = std::strerror(made != 0 && errno == ENOENT ? made : errno);
}

OutputDirectory::~OutputDirectory() {
  if (fd_ >= 0) disk_.close(fd_);
}

}  // namespace kestrin
