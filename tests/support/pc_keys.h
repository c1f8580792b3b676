// PC keys as the terminal's tests write them: an extended key by its scan
// code, a key of one byte, and a key shown byte by byte for a failure's
// message.
#pragma once

#include <optional>
#include <string>

#include "console/devices.h"

namespace kestrin::testing {

inline Key ext(int scanCode) { return Key{'\0', static_cast<char>(scanCode)}; }
inline Key byte(int code) { return Key(1, static_cast<char>(code)); }

inline std::string shown(const std::optional<Key>& key) {
  if (!key) return "none";
  std::string text;
  for (const unsigned char c : *key) text += std::to_string(c) + " ";
  return text;
}

}  // namespace kestrin::testing
