// How a source line is told apart, by its first characters exactly as
// read: case-sensitive, no trimming, so an indented or lower-case keyword
// is no match and a line shorter than the prefix never matches it.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrin {

// The two kinds of routine: a routine's kind follows its first line, the
// footer's kind its end line.
enum class RoutineKind : std::uint8_t { Sub, Function };

// The extractions' tests.  Only the prefix counts: "SUBTOTAL = 1" begins
// a routine, and so does a line holding "SUB" alone.
inline bool beginsSub(std::string_view line) { return line.starts_with("SUB"); }
inline bool endsSub(std::string_view line) { return line.starts_with("END SUB"); }
inline bool beginsFunction(std::string_view line) {
  return line.starts_with("FUNCT");
}
inline bool endsFunction(std::string_view line) {
  return line.starts_with("END FUNCT");
}

// The screen listing's own tests: "SUB " with its blank, and "FUNC".
inline bool listedAsSub(std::string_view line) { return line.starts_with("SUB "); }
inline bool listedAsFunction(std::string_view line) {
  return line.starts_with("FUNC");
}

}  // namespace kestrin
