#include "terminal/terminal_keyboard.h"

#include <cstdint>
#include <string>
#include <vector>

#include <curses.h>

#include "console/pc_keys.h"
#include "terminal/terminal_wait.h"
#include "terminal/terminfo_caps.h"

namespace kestrin {

namespace {

// The cursor and editing keys with Shift, Ctrl or Alt, which ncurses
// knows only by their terminfo names (kUP5 is Ctrl+Up): the PC gives the
// Ctrl and the Alt form scan codes of their own and the Shift form the
// plain key's.  xterm sends them as CSI 1;m X or CSI n;m ~, m telling the
// modifiers (2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Shift+Ctrl, 7
// Ctrl+Alt, 8 all three); rxvt sends the Ctrl forms in a form of its own.
// They are taught to ncurses where the terminal description lacks them,
// so that none of them arrives as Esc and a row of characters.
struct ModifiedKey {
  const char* capability;  // without the modifier digit
  char final;              // the last byte of xterm's form
  int number;              // the number before ";m" in xterm's form
  int otherNumber;         // a second form some terminals send; 0: none
  std::uint8_t plain;
  std::uint8_t ctrl;
  std::uint8_t alt;
  const char* rxvtCtrl;
};
constexpr ModifiedKey kModifiedKeys[] = {
    {"kUP", 'A', 1, 0, pc_keys::scan::kUp, 141, 152, "\x1bOa"},
    {"kDN", 'B', 1, 0, pc_keys::scan::kDown, 145, 160, "\x1bOb"},
    {"kRIT", 'C', 1, 0, pc_keys::scan::kRight, pc_keys::scan::kCtrlRight, 157, "\x1bOc"},
    {"kLFT", 'D', 1, 0, pc_keys::scan::kLeft, pc_keys::scan::kCtrlLeft, 155, "\x1bOd"},
    {"kHOM", 'H', 1, 1, pc_keys::scan::kHome, 119, 151, "\x1b[7^"},
    {"kEND", 'F', 1, 4, pc_keys::scan::kEnd, pc_keys::scan::kCtrlEnd, 159, "\x1b[8^"},
    {"kIC", '~', 2, 0, pc_keys::scan::kInsert, 146, 162, "\x1b[2^"},
    {"kDC", '~', 3, 0, pc_keys::scan::kDelete, 147, 163, "\x1b[3^"},
    {"kPRV", '~', 5, 0, pc_keys::scan::kPageUp, 132, 153, "\x1b[5^"},
    {"kNXT", '~', 6, 0, pc_keys::scan::kPageDown, 118, 161, "\x1b[6^"},
};
constexpr int kCtrlModifier = 5;

// The PC key of a modified key: Alt wins over Ctrl, Shift adds nothing.
std::uint8_t scanCodeWith(const ModifiedKey& key, int modifier) {
  const int bits = modifier - 1;  // 1 Shift, 2 Alt, 4 Ctrl
  if ((bits & 2) != 0) return key.alt;
  if ((bits & 4) != 0) return key.ctrl;
  return key.plain;
}

// The sequences a terminal may send for `key` with `modifier`.
std::vector<std::string> sequencesOf(const ModifiedKey& key, int modifier) {
  const std::string m = std::to_string(modifier);
  std::vector<std::string> forms;
  if (key.final == '~') {
    forms.push_back("\x1b[" + std::to_string(key.number) + ";" + m + "~");
  } else {
    forms.push_back("\x1b[1;" + m + key.final);
    if (key.otherNumber != 0) forms.push_back("\x1b[" + std::to_string(key.otherNumber) + ";" + m + "~");
    if (modifier == kCtrlModifier) forms.push_back("\x1b[" + m + key.final);  // older xterm
  }
  if (modifier == kCtrlModifier) forms.push_back(key.rxvtCtrl);
  return forms;
}

// The other forms in which terminals send the cursor and editing keys
// (with and without the keypad's application mode), taught to ncurses
// where the terminal description has another form: a terminal that
// ignores the switch to application mode still works.
struct KeyForm {
  const char* sequence;
  int code;
};
constexpr KeyForm kKeyForms[] = {
    {"\x1b[A", KEY_UP},    {"\x1b[B", KEY_DOWN},  {"\x1b[C", KEY_RIGHT}, {"\x1b[D", KEY_LEFT},
    {"\x1bOA", KEY_UP},    {"\x1bOB", KEY_DOWN},  {"\x1bOC", KEY_RIGHT}, {"\x1bOD", KEY_LEFT},
    {"\x1b[H", KEY_HOME},  {"\x1b[F", KEY_END},   {"\x1bOH", KEY_HOME},  {"\x1bOF", KEY_END},
    {"\x1b[1~", KEY_HOME}, {"\x1b[4~", KEY_END},  {"\x1b[7~", KEY_HOME}, {"\x1b[8~", KEY_END},
    {"\x1b[2~", KEY_IC},   {"\x1b[3~", KEY_DC},   {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
};

// Codes for the sequences taught here, well above those ncurses hands out.
constexpr int kTaughtKeyBase = 0x2000;

}  // namespace

TerminalKeyboard::TerminalKeyboard(TerminalWait& wait) : wait_(wait) { learnKeys(); }

void TerminalKeyboard::learnKeys() {
  for (const KeyForm& form : kKeyForms) {
    if (key_defined(form.sequence) == 0) define_key(form.sequence, form.code);
  }
  for (const ModifiedKey& key : kModifiedKeys) {
    for (int modifier = 2; modifier <= 8; ++modifier) {
      const std::uint8_t scanCode = scanCodeWith(key, modifier);
      const std::string capability = key.capability + std::to_string(modifier);
      const std::string own = terminfo::text(capability.c_str());
      if (!own.empty()) {
        if (const int code = key_defined(own.c_str()); code > KEY_MAX) decoder_.learnKeyCode(code, scanCode);
      }
      for (const std::string& sequence : sequencesOf(key, modifier)) {
        const int code = key_defined(sequence.c_str());
        if (code > KEY_MAX) {
          decoder_.learnKeyCode(code, scanCode);
        } else if (code == 0) {
          // Unknown to ncurses, and no prefix of a known key: teach it.
          const int taught = kTaughtKeyBase + scanCode;
          if (define_key(sequence.c_str(), taught) == OK) decoder_.learnKeyCode(taught, scanCode);
        }
        // A sequence that already means a standard key (Shift+Left as
        // KEY_SLEFT) keeps its meaning.
      }
    }
  }
}

std::optional<Key> TerminalKeyboard::takeTypedKey() {
  wint_t ch = 0;
  for (;;) {
    const int got = wget_wch(stdscr, &ch);
    if (got == ERR) return std::nullopt;
    if (got == KEY_CODE_YES) {
      // KEY_RESIZE is ncurses' echo of applySize(): nothing to do.
      if (auto key = decoder_.fromKeyCode(static_cast<int>(ch))) return key;
      continue;
    }
    if (ch == static_cast<wint_t>(pc_keys::kEsc)) {
      // Esc with a key right behind it, in the same burst: Alt with that key.
      wint_t next = 0;
      const int following = wget_wch(stdscr, &next);
      if (following == OK) {
        if (auto key = KeyDecoder::withAlt(static_cast<char32_t>(next))) return key;
        unget_wch(static_cast<wchar_t>(next));
      } else if (following == KEY_CODE_YES) {
        ungetch(static_cast<int>(next));
      }
      return Key(1, pc_keys::kEsc);
    }
    if (auto key = decoder_.fromCharacter(static_cast<char32_t>(ch))) return key;
  }
}

std::optional<Key> TerminalKeyboard::readKey(std::optional<Nanos> deadline) {
  if (closed_) return std::nullopt;
  for (;;) {
    if (wait_.pendingEndSignal() != 0) return std::nullopt;
    if (auto key = takeTypedKey()) return key;
    if (!wait_.waitForInput(deadline)) return std::nullopt;
  }
}

int TerminalKeyboard::pendingEndSignal() { return wait_.pendingEndSignal(); }

}  // namespace kestrin
