#include "extract/routine_names.h"

#include <algorithm>

namespace kestrin {

std::string nameBeforeFirstBlank(std::string_view rest) {
  const std::size_t blank = rest.find(' ');
  std::string_view name = (blank == std::string_view::npos || blank == 0)
                              ? rest
                              : rest.substr(0, blank);
  return std::string(name.substr(0, kBareNameLength));
}

void turnIntoFileName(std::string& name) {
  if (name.size() > 4) std::erase(name, '.');
  name += ".bas";
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
}

std::string numberedName(std::string_view bare, int number) {
  const std::string digits = std::to_string(number);
  const std::size_t room =
      digits.size() < kBareNameLength ? kBareNameLength - digits.size() : 0;
  std::string name(bare.substr(0, room));
  name += digits;
  return name;
}

}  // namespace kestrin
