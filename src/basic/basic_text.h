// The program's few text rules: turning letters into capitals or small
// letters touches only a to z and A to Z (every other byte, code page 437
// letters included, stays as it is), and trimming removes only blanks
// (byte 32), never tabs or other control bytes.
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

inline char upperLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char lowerLetter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string upperCased(std::string_view text);
std::string lowerCased(std::string_view text);
// upperCased into a string the caller keeps, for lines read one after
// another without a new allocation each.
void upperCaseInto(std::string_view text, std::string& into);
// Without the blanks at both ends.
std::string trimmedBlanks(std::string_view text);
// Without the blanks at the right end only.
std::string rightTrimmedBlanks(std::string_view text);

// A name as a message shows it on standard error or a terminal: every
// control byte (below 32, and 127) as "?", so that a name never steers
// the terminal that shows it (an escape sequence, a line end, a tab that
// would split a field).  Every other byte stays as it is.
std::string printableName(std::string_view name);

}  // namespace kestrin
