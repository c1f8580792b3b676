// Names for the cases of a parameterised suite, as its name printer (the
// last argument of INSTANTIATE_TEST_SUITE_P) gives them: readable, and the
// same from one build to the next, never the bytes of the parameter.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace kestrin::testing {

// Words as a test name: letters and digits kept, anything else "_".
inline std::string testName(std::string_view words) {
  std::string name;
  for (const char c : words) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Bytes as typed at a terminal, as a test name: runs of letters and
// digits kept, Esc as "Esc", any other byte as its value ("x5B"), "_"
// between them.
inline std::string bytesName(std::string_view bytes) {
  std::string name;
  bool inRun = false;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool alnum = std::isalnum(byte) != 0;
    if (!name.empty() && !(alnum && inRun)) name += '_';
    if (alnum) {
      name += c;
    } else if (byte == 0x1B) {
      name += "Esc";
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", byte);
      name += hex;
    }
    inRun = alnum;
  }
  return name;
}

}  // namespace kestrin::testing
