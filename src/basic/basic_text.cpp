#include "basic/basic_text.h"

namespace kestrin {

void upperCaseInto(std::string_view text, std::string& into) {
  into.assign(text);
  for (char& c : into) c = upperLetter(c);
}

std::string upperCased(std::string_view text) {
  std::string result;
  upperCaseInto(text, result);
  return result;
}

std::string lowerCased(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = lowerLetter(c);
  return result;
}

std::string rightTrimmedBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string trimmedBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return rightTrimmedBlanks(text.substr(first));
}

std::string printableName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return shown;
}

}  // namespace kestrin
