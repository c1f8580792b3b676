#include "extract/routine_names.h"

#include <algorithm>

#include "basic/utf8.h"
#include "files/file_names.h"

namespace kestrin {

std::string_view wholeRoutineName(std::string_view rest) {
  return rest.substr(0, rest.find_first_of(kNameEnds));
}

namespace {

// The first `count` characters of `name`.
std::string_view firstOf(std::string_view name, std::size_t count, TextEncoding encoding) {
  return isUtf16(encoding) ? utf8::firstCharacters(name, count) : name.substr(0, count);
}

bool isRefusedInStem(char c) { return c == '\\' || isRefusedInFileName(static_cast<unsigned char>(c)); }

}  // namespace

std::string bareRoutineName(std::string_view rest, TextEncoding encoding) {
  return std::string(firstOf(wholeRoutineName(rest), kBareNameLength, encoding));
}

std::string safeInFileName(std::string_view name, TextEncoding encoding) {
  std::string safe;
  safe.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    if (!isUtf16(encoding) || static_cast<unsigned char>(name[at]) < 0x80) {
      safe += isRefusedInStem(name[at]) ? '_' : name[at];
      ++at;
      continue;
    }
    const utf8::Character ch = utf8::first(name.substr(at));
    if (ch.kind == utf8::Character::Kind::kCharacter)
      safe.append(name.substr(at, ch.length));
    else
      safe += '_';
    at += ch.length;
  }
  return safe;
}

std::string routineFileStem(std::string_view bare, TextEncoding encoding) {
  std::string stem(bare);
  // No byte of a character of more than one byte is a dot.
  if ((isUtf16(encoding) ? utf8::characterCount(bare) : bare.size()) > 4) std::erase(stem, '.');
  stem = safeInFileName(stem, encoding);
  if (stem.empty()) stem = "unknown";
  return stem;
}

void turnIntoFileName(std::string& name, TextEncoding encoding) {
  name = routineFileStem(name, encoding);
  name += ".bas";
}

std::string numberedName(std::string_view stem, int number, TextEncoding encoding) {
  const std::string digits = std::to_string(number);
  const std::size_t room =
      digits.size() < kBareNameLength ? kBareNameLength - digits.size() : 0;
  std::string name(firstOf(stem, room, encoding));
  name += digits;
  return name;
}

}  // namespace kestrin
