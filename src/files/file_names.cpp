#include "files/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "basic/basic_error.h"
#include "basic/basic_text.h"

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

DirectoryNames::Entries DirectoryNames::readDirectory(int at, bool& readable) {
  Entries entries;
  // A descriptor of its own for the reading, which closedir closes.
  const int fd = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::unique_ptr<DIR, DirCloser> dir(fd >= 0 ? fdopendir(fd) : nullptr);
  if (fd >= 0 && !dir) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  readable = dir != nullptr;
  if (!dir) {
    // Without a descriptor or memory left the directory is not unreadable:
    // taking it for one would take every name for a missing file.
    if (errno == EMFILE || errno == ENFILE) throw BasicError(67, errno);
    if (errno == ENOMEM) throw BasicError(kOutOfMemory);
    return entries;
  }
  while (const dirent* entry = readdir(dir.get())) insert(entries, entry->d_name, entry->d_type);
  return entries;
}

void DirectoryNames::insert(Entries& entries, std::string_view name, EntryType type) {
  Bucket& bucket = entries[lowerCased(name)];
  auto at = bucket.begin();
  while (at != bucket.end() && std::string_view(at->name) < name) ++at;
  if (at != bucket.end() && at->name == name)
    at->type = type;
  else
    bucket.insert(at, Entry{std::string(name), type});
}

const DirectoryNames::Entry* DirectoryNames::choose(const Entries& entries, std::string_view name) {
  if (name.empty()) return nullptr;
  const auto found = entries.find(lowerCased(name));
  if (found == entries.end() || found->second.empty()) return nullptr;
  for (const Entry& entry : found->second)
    if (entry.name == name) return &entry;
  return &found->second.front();
}

std::string resolveFileName(std::string_view name, int dir) {
  std::string exact(name);
  struct stat info;
  if (exact.empty() || fstatat(dir, exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  bool readable = false;
  const DirectoryNames::Entries entries = DirectoryNames::readDirectory(dir, readable);
  const DirectoryNames::Entry* chosen = DirectoryNames::choose(entries, name);
  return chosen ? chosen->name : exact;
}

DirectoryNames::DirectoryNames(int dir) : dir_(dir) {}
DirectoryNames::~DirectoryNames() = default;

std::string DirectoryNames::resolve(std::string_view name) {
  std::optional<EntryType> unused;
  return resolve(name, unused);
}

std::string DirectoryNames::resolve(std::string_view name, std::optional<EntryType>& type) {
  type.reset();
  if (!held_) return resolveFileName(name, dir_);
  const Entry* chosen = choose(entries_, name);
  if (!chosen) return std::string(name);
  type = chosen->type;
  return chosen->name;
}

void DirectoryNames::moveTo(int dir) {
  forget();
  dir_ = dir;
}

bool DirectoryNames::snapshot() {
  entries_ = readDirectory(dir_, held_);
  return held_;
}

void DirectoryNames::forget() {
  held_ = false;
  entries_.clear();
}

void DirectoryNames::added(std::string_view entry, EntryType type) {
  if (held_) insert(entries_, entry, type);
}

}  // namespace kestrin
