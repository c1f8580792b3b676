#include "files/listing_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "basic/basic_error.h"
#include "basic/basic_text.h"
#include "files/file_names.h"

namespace kestrin {

namespace {

constexpr std::size_t kNameColumns = 8;
constexpr std::size_t kExtensionColumns = 3;
constexpr std::size_t kReadColumns = 13;

bool fitsPart(std::string_view part, std::size_t longest) {
  if (part.empty() || part.size() > longest) return false;
  return std::none_of(part.begin(), part.end(),
                      [](char c) { return c == '.' || static_cast<unsigned char>(c) <= ' '; });
}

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

std::vector<std::string> listingLines(std::vector<std::string> fileNames) {
  std::vector<std::pair<std::string, std::string>> entries;  // line, name
  for (std::string& name : fileNames)
    if (auto line = listingLineFor(name)) entries.emplace_back(std::move(*line), std::move(name));
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (auto& entry : entries) lines.push_back(std::move(entry.first));
  return lines;
}

DirectoryReading regularFileNames(Disk& disk) {
  DirectoryReading reading;
  int dir;
  while ((dir = disk.openDirectoryAt(AT_FDCWD, ".")) < 0 && errno == EINTR) {
  }
  if (dir < 0) {
    reading.error = errno;
    return reading;
  }
  std::vector<DirectoryEntry> block;
  ssize_t got;
  while ((got = disk.readEntries(dir, block)) > 0) {
    for (DirectoryEntry& entry : block) {
      struct stat info;
      if (disk.statAt(dir, entry.name, info, true) == 0 && S_ISREG(info.st_mode))
        reading.names.push_back(std::move(entry.name));
    }
    block.clear();
  }
  // A reading that could go no further tells why, and no names.
  if (got < 0) {
    reading.error = errno;
    reading.names.clear();
  }
  disk.close(dir);
  return reading;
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
