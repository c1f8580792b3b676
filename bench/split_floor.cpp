// The floor of the extraction benchmark: the routine split and nothing
// else, done as cheaply as the hardware allows.  The source is mapped
// into memory, its line ends found with memchr, and each routine file is
// made with one open, one writev (header, the body straight from the
// mapping, footer) and one close.  It knows only what the split needs:
// lines end in LF (a CR before it stays with the line and is written
// back with it), a routine runs from a line beginning "SUB" or "FUNCT"
// to the next beginning "END SUB" or "END FUNCT", and its file is named
// after the first 8 bytes of the name.  It is a yardstick, not Kestrin:
// numbered names, NUL bytes and the rest are not its business.
//
//   c++ -O2 -o split_floor split_floor.cpp
//   split_floor SOURCE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool startsWith(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() && std::memcmp(line.data(), prefix.data(), prefix.size()) == 0;
}

// The file name for a routine's first line, its keyword `skip` bytes long.
std::string fileNameOf(std::string_view line, std::size_t skip) {
  std::string_view rest = line.size() > skip ? line.substr(skip) : std::string_view();
  while (!rest.empty() && (rest.back() == '\r')) rest.remove_suffix(1);
  const std::size_t blank = rest.find(' ');
  if (blank != std::string_view::npos && blank > 0) rest = rest.substr(0, blank);
  std::string name(rest.substr(0, 8));
  if (name.size() > 4) std::erase(name, '.');
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  if (name.empty()) name = "unknown";
  return name + ".bas";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: split_floor SOURCE\n", stderr);
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  const char* text = static_cast<const char*>(
      size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0) : nullptr);
  if (size > 0 && text == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  const char* end = text + size;
  int out = -1;
  std::string header;
  std::string_view footer;
  const char* bodyStart = nullptr;
  std::string_view eol = "\r\n";
  const auto finish = [&](const char* bodyEnd, std::string_view foot) {
    iovec parts[3] = {{header.data(), header.size()},
                      {const_cast<char*>(bodyStart), static_cast<std::size_t>(bodyEnd - bodyStart)},
                      {const_cast<char*>(foot.data()), foot.size()}};
    if (writev(out, parts, 3) < 0) std::perror("writev");
    close(out);
    out = -1;
  };
  for (const char* at = text; at < end;) {
    const char* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const char* next = lf ? lf + 1 : end;
    const std::string_view line(at, static_cast<std::size_t>(next - at));
    const bool sub = startsWith(line, "SUB");
    if (sub || startsWith(line, "FUNCT")) {
      if (out >= 0) finish(at, {});
      std::string_view content = line;
      while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
      eol = line.substr(content.size());
      out = open(fileNameOf(content, sub ? 4 : 9).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (out < 0) {
        std::perror("open");
        return 1;
      }
      header = "'> ";
      header += content.substr(0, 74);
      header += " <";
      header += eol;
      header += eol;  // the first line itself stays as an empty line
      bodyStart = next;
    } else if (out >= 0 && (startsWith(line, "END SUB") || startsWith(line, "END FUNCT"))) {
      static std::string foot;
      foot = startsWith(line, "END SUB") ? "'>  End of Subroutine  <" : "'>  End of Function  <";
      foot += eol;
      footer = foot;
      finish(at, footer);
    }
    at = next;
  }
  if (out >= 0) finish(end, {});
  return 0;
}
