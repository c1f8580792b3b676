#include "files/file_names.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "basic/basic_text.h"
#include "basic/basic_error.h"

namespace kestrin {

bool isRefusedInFileName(unsigned char c) {
  if (c < 32) return true;
  switch (c) {
    case '"': case '+': case ',': case ':': case ';': case '<': case '=':
    case '>': case '[': case ']': case '|': case '/':
      return true;
    default:
      return false;
  }
}

namespace {
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
}  // namespace

void checkFileName(std::string_view name) {
  for (char c : name)
    if (isRefusedInFileName(static_cast<unsigned char>(c))) throw BasicError(64);
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerLetter(a[i]) != lowerLetter(b[i])) return false;
  return true;
}

std::string resolveFileName(std::string_view name) {
  std::string exact(name);
  struct stat info;
  if (exact.empty() || lstat(exact.c_str(), &info) == 0) return exact;

  std::unique_ptr<DIR, DirCloser> dir(opendir("."));
  if (!dir) return exact;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    if (!sameNameIgnoringCase(candidate, name)) continue;
    if (!best || candidate < *best) best = std::string(candidate);
  }
  return best ? *best : exact;
}

DirectoryNames::DirectoryNames() : notifyFd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DirectoryNames::~DirectoryNames() {
  if (notifyFd_ >= 0) ::close(notifyFd_);
}

void DirectoryNames::forget() {
  if (watch_ >= 0) inotify_rm_watch(notifyFd_, watch_);
  watch_ = -1;
  valid_ = false;
  names_.clear();
}

void DirectoryNames::rebuild() {
  forget();
  struct stat here;
  if (notifyFd_ < 0 || stat(".", &here) != 0) return;
  // Watch first, then read: a change made while the directory is read
  // also comes as a notice, and applying it again does no harm.
  watch_ = inotify_add_watch(notifyFd_, ".",
                             IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (watch_ < 0) return;
  std::unique_ptr<DIR, DirCloser> dir(opendir("."));
  if (!dir) return forget();
  while (const dirent* entry = readdir(dir.get()))
    names_[lowerCased(entry->d_name)].insert(entry->d_name);
  device_ = here.st_dev;
  inode_ = here.st_ino;
  valid_ = true;
}

void DirectoryNames::applyNotices() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(notifyFd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // EAGAIN: nothing more has happened
    for (char* at = buffer; at < buffer + got;) {
      inotify_event event;
      std::memcpy(&event, at, sizeof event);
      const char* name = at + sizeof event;
      at += sizeof event + event.len;
      if (event.wd != watch_) continue;  // a watch given up earlier
      if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        valid_ = false;
        continue;
      }
      if (event.len == 0) continue;
      std::string entry(name);  // the kernel pads the name with NULs
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        names_[lowerCased(entry)].insert(entry);
      } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
        auto found = names_.find(lowerCased(entry));
        if (found != names_.end()) {
          found->second.erase(entry);
          if (found->second.empty()) names_.erase(found);
        }
      }
    }
  }
}

bool DirectoryNames::current() {
  if (notifyFd_ < 0) return false;
  struct stat here;
  if (stat(".", &here) != 0) return false;
  if (valid_ && (here.st_dev != device_ || here.st_ino != inode_)) valid_ = false;
  if (valid_) applyNotices();
  if (!valid_) rebuild();
  if (valid_) applyNotices();
  return valid_;
}

std::string DirectoryNames::resolve(std::string_view name) {
  std::string exact(name);
  struct stat info;
  if (exact.empty() || lstat(exact.c_str(), &info) == 0) return exact;
  if (!current()) return resolveFileName(name);
  auto found = names_.find(lowerCased(name));
  if (found == names_.end() || found->second.empty()) return exact;
  return *found->second.begin();
}

}  // namespace kestrin
