// What the terminal's keyboard library reports, turned into PC keys.
//
// The terminal gives either a character (a Unicode code point) or a key
// code for a key that has no character (cursor keys, function keys, ...).
// Kestrin's keys are PC keys: one code page 437 byte for an ordinary key,
// or the byte 0 followed by the PC scan code for an extended key.  This
// mapping is pure, so it is tested without a terminal; the terminal only
// asks it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "console/devices.h"

namespace kestrin {

class KeyDecoder {
 public:
  // The key for a key code of the keyboard library (the KEY_ constants,
  // or a code learned with learnKeyCode); the extended key
  // pc_keys::scan::kNoPcKey for a key the PC does not have; std::nullopt
  // for a code that is no key press (a resize, a mouse event).
  std::optional<Key> fromKeyCode(int code) const;

  // The key for a typed character: control characters as their byte
  // (Ctrl+C is 3, Enter 13), DEL as Backspace (8, what most terminals send
  // for it), other characters as their code page 437 byte.  Characters
  // that code page 437 lacks give std::nullopt and are dropped, and so are
  // pasted pictures of the control bytes (a typed "♪" must not act as
  // Enter).
  std::optional<Key> fromCharacter(char32_t ch) const;

  // Esc followed at once by `ch` is how terminals send Alt with a key:
  // the PC key Alt+letter, Alt+digit, Alt+- or Alt+=, or std::nullopt
  // when the PC has no Alt form of `ch` (then Esc and `ch` are two keys).
  static std::optional<Key> withAlt(char32_t ch);

  // Keys whose codes the keyboard library hands out only at run time
  // (Ctrl+Left, Ctrl+Right, Ctrl+End, ...): `code` now means `scanCode`.
  void learnKeyCode(int code, std::uint8_t scanCode);
  // A code taught for a sequence: `code` now means `key`.
  void learnKey(int code, const Key& key);

 private:
  std::vector<std::pair<int, Key>> learned_;
};

}  // namespace kestrin
