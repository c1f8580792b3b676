#include "files/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

#include "console/basic_error.h"

namespace kestrin {

namespace {
char lowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool isRefusedByte(unsigned char c) {
  if (c < 32) return true;
  switch (c) {
    case '"': case '+': case ',': case ':': case ';': case '<': case '=':
    case '>': case '[': case ']': case '|': case '/':
      return true;
    default:
      return false;
  }
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
}  // namespace

void checkFileName(std::string_view name) {
  for (char c : name)
    if (isRefusedByte(static_cast<unsigned char>(c))) throw BasicError(64);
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

std::string toLowerLetters(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerLetter(c);
  return out;
}

std::string toUpperLetters(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperLetter(c);
  return out;
}

}  // namespace kestrin
