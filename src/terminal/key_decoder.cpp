#include "terminal/key_decoder.h"

#include <curses.h>

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace kestrin {

namespace {

Key extended(std::uint8_t scanCode) { return Key{pc_keys::kExtended, static_cast<char>(scanCode)}; }

// The scan codes of the function keys with Shift, Ctrl and Alt: F1 to
// F10 run in a block of ten, F11 and F12 come later in pairs.
std::uint8_t modifiedFunction(int n, std::uint8_t firstOfTen, std::uint8_t firstOfPair) {
  return static_cast<std::uint8_t>(n <= 10 ? firstOfTen + n - 1 : firstOfPair + n - 11);
}

// The extended keys that have a fixed key code.  The keypad's corner keys
// (A1, A3, C1, C3) and the shifted cursor keys give the same PC keys as
// the plain ones: the PC tells them apart only by the Shift state.
struct FixedKey {
  int code;
  std::uint8_t scanCode;
};
constexpr FixedKey kFixedKeys[] = {
    {KEY_UP, pc_keys::scan::kUp},           {KEY_DOWN, pc_keys::scan::kDown},
    {KEY_LEFT, pc_keys::scan::kLeft},       {KEY_RIGHT, pc_keys::scan::kRight},
    {KEY_HOME, pc_keys::scan::kHome},       {KEY_END, pc_keys::scan::kEnd},
    {KEY_PPAGE, pc_keys::scan::kPageUp},    {KEY_NPAGE, pc_keys::scan::kPageDown},
    {KEY_IC, pc_keys::scan::kInsert},       {KEY_DC, pc_keys::scan::kDelete},
    {KEY_A1, pc_keys::scan::kHome},         {KEY_A3, pc_keys::scan::kPageUp},
    {KEY_B2, 76},                           {KEY_C1, pc_keys::scan::kEnd},
    {KEY_C3, pc_keys::scan::kPageDown},     {KEY_SR, pc_keys::scan::kUp},
    {KEY_SF, pc_keys::scan::kDown},         {KEY_SLEFT, pc_keys::scan::kLeft},
    {KEY_SRIGHT, pc_keys::scan::kRight},    {KEY_SHOME, pc_keys::scan::kHome},
    {KEY_SEND, pc_keys::scan::kEnd},        {KEY_SPREVIOUS, pc_keys::scan::kPageUp},
    {KEY_SNEXT, pc_keys::scan::kPageDown},  {KEY_SIC, pc_keys::scan::kInsert},
    {KEY_SDC, pc_keys::scan::kDelete},      {KEY_BTAB, 15},
    {KEY_EOL, pc_keys::scan::kCtrlEnd},  // rxvt's description gives Ctrl+End this name
};

}  // namespace

void KeyDecoder::learnKeyCode(int code, std::uint8_t scanCode) { learnKey(code, extended(scanCode)); }

void KeyDecoder::learnKey(int code, const Key& key) {
  for (auto& [known, meaning] : learned_) {
    if (known == code) {
      meaning = key;
      return;
    }
  }
  learned_.emplace_back(code, key);
}

std::optional<Key> KeyDecoder::fromKeyCode(int code) const {
  for (const auto& [known, key] : learned_) {
    if (known == code) return key;
  }
  for (const FixedKey& key : kFixedKeys) {
    if (key.code == code) return extended(key.scanCode);
  }
  switch (code) {
    case KEY_BACKSPACE: return Key(1, pc_keys::kBackspace);
    case KEY_ENTER: return Key(1, pc_keys::kEnter);
    case KEY_BREAK: return Key(pc_keys::kCtrlBreak);
    default: break;
  }
  // Function keys: F1-F12, then (as xterm numbers them) Shift+F1-F12 as
  // F13-F24, Ctrl+F1-F12 as F25-F36, and Alt+F1-F12 as F49-F60.
  // Ctrl+Shift+F1-F12 (F37-F48) are Ctrl+F1-F12 on the PC, which has no
  // code for Shift on top of Ctrl.
  if (code >= KEY_F(1) && code <= KEY_F(60)) {
    const int n = code - KEY_F0;
    if (n <= 12) return extended(pc_keys::scan::function(n));
    if (n <= 24) return extended(modifiedFunction(n - 12, 84, 135));
    if (n <= 36) return extended(modifiedFunction(n - 24, 94, 137));
    if (n <= 48) return extended(modifiedFunction(n - 36, 94, 137));
    return extended(modifiedFunction(n - 48, 104, 139));
  }
  // A resize or a mouse event is no key press.  Any other key the
  // terminal knows and the PC does not (Help, Find, a modified key the
  // terminal describes in a way of its own) is still a key without a
  // character: the line editor beeps at it.
  if (code == KEY_RESIZE || code == KEY_MOUSE) return std::nullopt;
  return extended(pc_keys::scan::kNoPcKey);
}

std::optional<Key> KeyDecoder::fromCharacter(char32_t ch) const {
  // Ctrl+2 (Ctrl+Space in most terminals) is an extended key on the PC.
  if (ch == 0) return extended(3);
  if (ch == 0x7F) return Key(1, pc_keys::kBackspace);
  if (ch < 0x80) return Key(1, static_cast<char>(ch));
  const auto byte = cp437::fromUnicode(ch);
  if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
  return Key(1, static_cast<char>(*byte));
}

std::optional<Key> KeyDecoder::withAlt(char32_t ch) {
  if (ch >= 0x80) return std::nullopt;
  const char c = static_cast<char>(ch);
  if (const auto scan = pc_keys::scan::altLetter(c); scan != 0) return extended(scan);
  if (const auto scan = pc_keys::scan::altDigit(c); scan != 0) return extended(scan);
  if (c == '-') return extended(130);
  if (c == '=') return extended(pc_keys::scan::kAltEquals);
  return std::nullopt;
}

}  // namespace kestrin
