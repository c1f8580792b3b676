#include "app/source_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrin {

SourceList splitSourceList(std::string_view text, std::string_view listName) {
  SourceList list;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    const std::string_view name = text.substr(0, end);
    ++number;
    if (name.empty())
      list.complaints.push_back(std::string(listName) + ":" + std::to_string(number) +
                                ": invalid zero-length file name");
    else
      list.names.emplace_back(name);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return list;
}

SourceList readSourceList(Disk& disk, const std::string& file) {
  const bool standardInput = file == "-";
  int fd = STDIN_FILENO;
  if (!standardInput) {
    while ((fd = disk.open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0)) < 0 && errno == EINTR) {
    }
    if (fd < 0) return SourceList{{}, {}, std::strerror(errno)};
  }
  std::string text;
  std::string failure;
  char block[65536];
  for (;;) {
    const ssize_t got = disk.read(fd, block, sizeof block);
    if (got > 0) {
      text.append(block, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) break;
    if (errno == EINTR) continue;
    failure = std::strerror(errno);
    break;
  }
  if (!standardInput) disk.close(fd);
  SourceList list = splitSourceList(text, standardInput ? "-" : file);
  list.failure = std::move(failure);
  return list;
}

}  // namespace kestrin
