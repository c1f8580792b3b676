// A program split into modules put back together, as its compiler reads
// it: every line that is an include line of the split (its whole text
// '$INCLUDE: 'NAME' or #include "NAME", with its line end) replaced by
// the file it names (any other include line, of the program's own, is
// kept).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin::testing {

// `fileOf(NAME)`: the bytes of the module file NAME; nullopt for a file
// that is none of the split's.
inline std::string putBack(std::string_view main,
                           const std::function<std::optional<std::string>(const std::string&)>& fileOf) {
  std::string whole;
  std::size_t at = 0;
  while (at < main.size()) {
    std::size_t end = main.find_first_of("\r\n", at);
    std::size_t next = end;
    if (end == std::string_view::npos) {
      end = next = main.size();
    } else {
      next = end + ((main[end] == '\r' && end + 1 < main.size() && main[end + 1] == '\n') ? 2 : 1);
    }
    const std::string_view line = main.substr(at, end - at);
    std::string name;
    for (const auto& [open, close] : {std::pair<std::string_view, char>{"'$INCLUDE: '", '\''},
                                      std::pair<std::string_view, char>{"#include \"", '"'}}) {
      if (line.starts_with(open) && line.size() > open.size() && line.back() == close)
        name = std::string(line.substr(open.size(), line.size() - open.size() - 1));
    }
    const std::optional<std::string> file = name.empty() ? std::nullopt : fileOf(name);
    if (file)
      whole += *file;
    else
      whole.append(main.substr(at, next - at));
    at = next;
  }
  return whole;
}

// The same for a UTF-16 program (`bigEndian` or not), whose main file and
// modules each begin with the byte order mark: the lines are read by
// 16-bit units, and each module goes in without its mark, so that the
// whole has the one mark of the main file.
inline std::string putBackUtf16(std::string_view main, bool bigEndian,
                                const std::function<std::optional<std::string>(const std::string&)>& fileOf) {
  const auto unitAt = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(main[at]), second = static_cast<unsigned char>(main[at + 1]);
    return bigEndian ? (first << 8) | second : (second << 8) | first;
  };
  std::string whole(main.substr(0, 2));
  std::size_t at = 2;
  while (at + 1 < main.size()) {
    std::size_t end = at;
    std::string text;  // the line in UTF-8 (characters of 16 bits only)
    while (end + 1 < main.size() && unitAt(end) != '\r' && unitAt(end) != '\n') {
      const int unit = unitAt(end);
      if (unit < 0x80) {
        text += static_cast<char>(unit);
      } else if (unit < 0x800) {
        text += static_cast<char>(0xC0 | (unit >> 6));
        text += static_cast<char>(0x80 | (unit & 0x3F));
      } else {
        text += static_cast<char>(0xE0 | (unit >> 12));
        text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (unit & 0x3F));
      }
      end += 2;
    }
    std::size_t next = end;
    if (next + 1 < main.size()) {
      const bool cr = unitAt(next) == '\r';
      next += 2;
      if (cr && next + 1 < main.size() && unitAt(next) == '\n') next += 2;
    }
    std::string name;
    for (const auto& [open, close] : {std::pair<std::string_view, char>{"'$INCLUDE: '", '\''},
                                      std::pair<std::string_view, char>{"#include \"", '"'}}) {
      if (text.starts_with(open) && text.size() > open.size() && text.back() == close)
        name = text.substr(open.size(), text.size() - open.size() - 1);
    }
    const std::optional<std::string> file = name.empty() ? std::nullopt : fileOf(name);
    if (file && file->substr(0, 2) == main.substr(0, 2))
      whole += file->substr(2);
    else
      whole.append(main.substr(at, next - at));
    at = next;
  }
  whole.append(main.substr(at));  // an odd last byte
  return whole;
}

}  // namespace kestrin::testing
