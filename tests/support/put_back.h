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

}  // namespace kestrin::testing
