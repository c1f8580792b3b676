#include "files/listing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "app/basic_text.h"
#include "console/basic_error.h"
#include "files/file_names.h"

namespace kestrin {

namespace {

constexpr std::size_t kNameColumns = 8;
constexpr std::size_t kExtensionColumns = 3;
constexpr std::size_t kReadColumns = 13;
constexpr int kLastScratchNumber = 9999;

bool fitsPart(std::string_view part, std::size_t longest) {
  if (part.empty() || part.size() > longest) return false;
  return std::none_of(part.begin(), part.end(),
                      [](char c) { return c == '.' || static_cast<unsigned char>(c) <= ' '; });
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::optional<std::string> listingLineFor(std::string_view fileName) {
  const std::size_t dot = fileName.find('.');
  std::string_view name = fileName.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = fileName.substr(dot + 1);
    if (!fitsPart(extension, kExtensionColumns)) return std::nullopt;
  }
  if (!fitsPart(name, kNameColumns)) return std::nullopt;
  std::string line = upperCased(name);
  line.resize(kNameColumns + 1, ' ');
  line += upperCased(extension);
  line.resize(kNameColumns + 1 + kExtensionColumns, ' ');
  return line;
}

std::string listingText(std::vector<std::string> fileNames) {
  std::vector<std::pair<std::string, std::string>> lines;  // line, name
  for (std::string& name : fileNames)
    if (auto line = listingLineFor(name)) lines.emplace_back(std::move(*line), std::move(name));
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& entry : lines) {
    text += entry.first;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> regularFileNames() {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> dir(opendir("."));
  if (!dir) return names;
  const int dirFd = dirfd(dir.get());
  while (const dirent* entry = readdir(dir.get())) {
    struct stat info;
    if (fstatat(dirFd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
      names.emplace_back(entry->d_name);
  }
  return names;
}

std::string writeScratchListing(std::string_view text) {
  for (int number = 0; number <= kLastScratchNumber; ++number) {
    std::string name = number == 0 ? "dir.lst" : "dir" + std::to_string(number) + ".lst";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // somebody's file: leave it alone
      throw BasicError(53);
    }
    const char* from = text.data();
    std::size_t left = text.size();
    bool stored = true;
    while (left > 0) {
      ssize_t done = ::write(fd, from, left);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        stored = false;
        break;
      }
      from += done;
      left -= static_cast<std::size_t>(done);
    }
    if (::close(fd) != 0 && errno != EINTR) stored = false;
    if (!stored) {
      ::unlink(name.c_str());  // our own file, and of no use half written
      throw BasicError(61);
    }
    return name;
  }
  throw BasicError(53);
}

bool listsBasicSource(std::string_view line) { return line.find("BAS") != std::string_view::npos; }

std::string sourceNameFromListingLine(std::string_view line) {
  std::string name;
  for (char c : lowerCased(line.substr(0, kReadColumns)))
    if (c != ' ') name += c;
  if (name.size() < 3) throw BasicError(5);
  name.resize(name.size() - 3);
  name += ".bas";
  return name;
}

}  // namespace kestrin
