#include "files/file_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <utility>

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

DirectoryNames::Entries DirectoryNames::readDirectory(Disk& disk, int at, bool& readable,
                                                     NameShape shape) {
  Entries entries;
  readable = false;
  // A descriptor of its own for the reading.
  int fd;
  while ((fd = disk.openDirectoryAt(at, ".")) < 0 && errno == EINTR) {
  }
  // Without a descriptor or memory left the directory is not unreadable:
  // taking it for one would take every name for a missing file.
  const auto shortage = [](int error) {
    if (error == EMFILE || error == ENFILE) throw BasicError(67, error);
    if (error == ENOMEM) throw BasicError(kOutOfMemory);
  };
  if (fd < 0) {
    shortage(errno);
    return entries;
  }
  DirectoryBlock block;
  ssize_t got;
  while ((got = disk.readEntries(fd, block)) > 0)
    for (const DirectoryEntry& entry : block.entries)
      if (shape.fits(entry.name)) insert(entries, entry.name, entry.type);
  const int error = errno;
  disk.close(fd);
  if (got < 0) {
    // A reading cut off midway holds only some of the names: it is no
    // reading of the directory, as one that failed at once.
    shortage(error);
    entries.clear();
    return entries;
  }
  readable = true;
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

std::string resolveFileName(Disk& disk, std::string_view name, int dir) {
  std::string exact(name);
  struct stat info;
  if (exact.empty() || disk.statAt(dir, exact, info, false) == 0) return exact;
  bool readable = false;
  const DirectoryNames::Entries entries = DirectoryNames::readDirectory(disk, dir, readable);
  const DirectoryNames::Entry* chosen = DirectoryNames::choose(entries, name);
  return chosen ? chosen->name : exact;
}

DirectoryNames::DirectoryNames(Disk& disk, int dir) : disk_(disk), dir_(dir) {}
DirectoryNames::~DirectoryNames() = default;

std::string DirectoryNames::resolve(std::string_view name) {
  std::optional<EntryType> unused;
  return resolve(name, unused);
}

std::string DirectoryNames::resolve(std::string_view name, std::optional<EntryType>& type) {
  type.reset();
  if (!held_ || !shape_.fits(name)) return resolveFileName(disk_, name, dir_);
  const Entry* chosen = choose(entries_, name);
  if (!chosen) return std::string(name);
  type = chosen->type;
  return chosen->name;
}

void DirectoryNames::moveTo(int dir) {
  forget();
  dir_ = dir;
}

bool DirectoryNames::snapshot(NameShape shape) {
  shape_ = shape;
  entries_ = readDirectory(disk_, dir_, held_, shape);
  return held_;
}

void DirectoryNames::forget() {
  held_ = false;
  entries_.clear();
}

void DirectoryNames::added(std::string_view entry, EntryType type) {
  if (held_ && shape_.fits(entry)) insert(entries_, entry, type);
}

}  // namespace kestrin
