#include "extract/routine_names.h"

#include <algorithm>

#include "files/file_names.h"

namespace kestrin {

std::string_view wholeRoutineName(std::string_view rest) {
  return rest.substr(0, rest.find_first_of(kNameEnds));
}

std::string bareRoutineName(std::string_view rest) {
  return std::string(wholeRoutineName(rest).substr(0, kBareNameLength));
}

std::string routineFileStem(std::string_view bare) {
  std::string stem(bare);
  if (stem.size() > 4) std::erase(stem, '.');
  for (char& c : stem)
    if (c == '\\' || isRefusedInFileName(static_cast<unsigned char>(c))) c = '_';
  if (stem.empty()) stem = "unknown";
  return stem;
}

void turnIntoFileName(std::string& name) {
  name = routineFileStem(name);
  name += ".bas";
}

std::string numberedName(std::string_view stem, int number) {
  const std::string digits = std::to_string(number);
  const std::size_t room =
      digits.size() < kBareNameLength ? kBareNameLength - digits.size() : 0;
  std::string name(stem.substr(0, room));
  name += digits;
  return name;
}

}  // namespace kestrin
