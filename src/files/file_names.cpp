#include "files/file_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "app/basic_text.h"
#include "console/basic_error.h"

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

namespace {
// -1, 0 or 1 as `a` sorts before, with or after `b` ignoring letter case.
int compareFolded(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(lowerLetter(a[i]));
    const auto y = static_cast<unsigned char>(lowerLetter(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace

bool DirectoryNames::ByFoldedName::operator()(std::string_view a, std::string_view b) const {
  const int folded = compareFolded(a, b);
  return folded != 0 ? folded < 0 : a < b;
}
bool DirectoryNames::ByFoldedName::operator()(Folded a, std::string_view b) const {
  return compareFolded(a.name, b) < 0;
}
bool DirectoryNames::ByFoldedName::operator()(std::string_view a, Folded b) const {
  return compareFolded(a, b.name) < 0;
}

DirectoryNames::Entries DirectoryNames::readDirectory(bool& readable) {
  Entries entries;
  std::unique_ptr<DIR, DirCloser> dir(opendir("."));
  readable = dir != nullptr;
  if (!dir) return entries;
  while (const dirent* entry = readdir(dir.get())) entries.emplace(entry->d_name, entry->d_type);
  return entries;
}

std::string DirectoryNames::choose(const Entries& entries, std::string_view name) {
  if (name.empty() || entries.contains(name)) return std::string(name);
  auto first = entries.lower_bound(ByFoldedName::Folded{name});
  if (first != entries.end() && sameNameIgnoringCase(first->first, name)) return first->first;
  return std::string(name);
}

std::string resolveFileName(std::string_view name) {
  std::string exact(name);
  struct stat info;
  if (exact.empty() || lstat(exact.c_str(), &info) == 0) return exact;
  bool readable = false;
  return DirectoryNames::choose(DirectoryNames::readDirectory(readable), name);
}

DirectoryNames::DirectoryNames() = default;
DirectoryNames::~DirectoryNames() = default;

std::string DirectoryNames::resolve(std::string_view name) {
  return held_ ? choose(entries_, name) : resolveFileName(name);
}

bool DirectoryNames::snapshot() {
  entries_ = readDirectory(held_);
  return held_;
}

void DirectoryNames::forget() {
  held_ = false;
  entries_.clear();
}

std::optional<DirectoryNames::EntryType> DirectoryNames::typeOf(std::string_view entry) const {
  if (!held_) return std::nullopt;
  const auto found = entries_.find(entry);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void DirectoryNames::added(std::string_view entry, EntryType type) {
  if (!held_) return;
  const auto found = entries_.find(entry);
  if (found != entries_.end())
    found->second = type;
  else
    entries_.emplace(std::string(entry), type);
}

void DirectoryNames::removed(std::string_view entry) {
  if (!held_) return;
  const auto found = entries_.find(entry);
  if (found != entries_.end()) entries_.erase(found);
}

}  // namespace kestrin
