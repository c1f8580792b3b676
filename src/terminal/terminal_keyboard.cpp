#include "terminal/terminal_keyboard.h"

#include <string>
#include <vector>

#include <curses.h>

#include "console/pc_keys.h"
#include "terminal/key_sequences.h"
#include "terminal/terminal_wait.h"
#include "terminal/terminfo_caps.h"

namespace kestrin {

namespace {

// Codes for the sequences taught here, well above those ncurses hands out:
// one for each PC key, an extended key's by its scan code, an ordinary
// key's by its byte after those.
constexpr int kTaughtKeyBase = 0x2000;
int taughtCodeOf(const Key& key) {
  const auto last = static_cast<unsigned char>(key.back());
  return key.size() == 2 ? kTaughtKeyBase + last : kTaughtKeyBase + 256 + last;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(TerminalWait& wait) : wait_(wait) { learnKeys(); }

// The sequences a terminal may send for keys (key_sequences.h) that its
// description lacks are taught to ncurses; those it has under a name of
// its own (kUP5) get that name's meaning; a sequence that already means
// a standard key (Shift+Left as KEY_SLEFT, Ctrl+End as KEY_EOL) keeps it.
void TerminalKeyboard::learnKeys() {
  for (const key_sequences::KnownSequence& known : key_sequences::all()) {
    const int code = key_defined(known.bytes.c_str());
    if (code > KEY_MAX) {
      decoder_.learnKey(code, known.key);
    } else if (code == 0) {
      // Unknown to ncurses, and no beginning of a known key: taught.
      const int taught = taughtCodeOf(known.key);
      if (define_key(known.bytes.c_str(), taught) == OK) decoder_.learnKey(taught, known.key);
    }
  }
  for (const auto& [name, key] : key_sequences::modifiedKeyNames()) {
    const std::string own = terminfo::text(name.c_str());
    if (own.empty()) continue;
    if (const int code = key_defined(own.c_str()); code > KEY_MAX) decoder_.learnKey(code, key);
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
        if (next == L'[' || next == L'O') {
          if (auto key = takeUnnamedSequence()) return key;
        }
        if (auto key = KeyDecoder::withAlt(static_cast<char32_t>(next))) return key;
        unget_wch(static_cast<wchar_t>(next));
      } else if (following == KEY_CODE_YES) {
        // Alt sent as Esc before a key without a character (rxvt's way).
        if (auto key = decoder_.fromKeyCode(static_cast<int>(next))) {
          if (auto withAlt = key_sequences::withAlt(*key)) return withAlt;
        }
        ungetch(static_cast<int>(next));
      }
      return Key(1, pc_keys::kEsc);
    }
    if (auto key = decoder_.fromCharacter(static_cast<char32_t>(ch))) return key;
  }
}

// The rest of a sequence after ESC [ or ESC O that ncurses did not know:
// read as far as it has come, up to its final byte, it is a key without a
// character, and none of it is typed.  Anything else is given back as it
// came (Alt with "[" or "O", and what follows it).
std::optional<Key> TerminalKeyboard::takeUnnamedSequence() {
  using key_sequences::SequencePart;
  std::vector<wint_t> taken;
  for (;;) {
    wint_t ch = 0;
    const int got = wget_wch(stdscr, &ch);
    if (got == OK) {
      const SequencePart part = key_sequences::sequencePart(static_cast<char32_t>(ch));
      if (part == SequencePart::kFinal) return Key{pc_keys::kExtended, static_cast<char>(pc_keys::scan::kNoPcKey)};
      if (part == SequencePart::kParameter) {
        taken.push_back(ch);
        continue;
      }
      unget_wch(static_cast<wchar_t>(ch));
    } else if (got == KEY_CODE_YES) {
      ungetch(static_cast<int>(ch));
    }
    // The characters come back in the order they came.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) unget_wch(static_cast<wchar_t>(*it));
    return std::nullopt;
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
