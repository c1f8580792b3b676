#include "files/output_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kestrin {

OutputDirectory::OutputDirectory(std::string path, Missing missing) : path_(std::move(path)) {
  if (path_.empty()) {
    failure_ = std::strerror(ENOENT);
    return;
  }
  std::error_code made;
  if (missing == Missing::kMake) std::filesystem::create_directories(path_, made);
  // The open says best what stands in the way (a file of that name: "Not
  // a directory"); the making's reason only when the open has none.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) return;
  if (missing == Missing::kLeave && errno == ENOENT) {
    missing_ = true;
    return;
  }
  failure_ = made && errno == ENOENT ? made.message() : std::strerror(errno);
}

OutputDirectory::~OutputDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kestrin
