#include "terminal/key_sequences.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "console/pc_keys.h"

namespace kestrin::key_sequences {

namespace {

namespace scan = pc_keys::scan;

Key extended(std::uint8_t scanCode) { return Key{pc_keys::kExtended, static_cast<char>(scanCode)}; }

// xterm tells the modifiers held with a key by a number m after ";":
// m - 1 has the bits 1 Shift, 2 Alt, 4 Ctrl (2 Shift ... 8 all three).
constexpr int kFirstModifier = 2;
constexpr int kLastModifier = 8;
bool hasAlt(int modifier) { return ((modifier - 1) & 2) != 0; }
bool hasCtrl(int modifier) { return ((modifier - 1) & 4) != 0; }
bool hasShift(int modifier) { return ((modifier - 1) & 1) != 0; }
constexpr int kShift = 2;
constexpr int kCtrl = 5;
constexpr int kCtrlShift = 6;

constexpr std::uint8_t kKeypadMiddle = 76;

// The cursor and editing keys.  The PC gives their Ctrl and Alt forms
// scan codes of their own and the Shift form the plain key's.
struct CursorKey {
  const char* capability;  // terminfo's name, without the modifier digit
  char final;              // the last byte of xterm's CSI 1;m X, or '~'
  int number;              // the number of xterm's CSI n;m ~ form; 0: none
  int rxvtNumber;          // rxvt's CSI n $ / ^ / @ forms; 0: none
  char rxvtLetter;         // rxvt's CSI x (Shift) and SS3 x (Ctrl); 0: none
  std::uint8_t plain;
  std::uint8_t ctrl;
  std::uint8_t alt;
};
constexpr CursorKey kCursorKeys[] = {
    {"kUP", 'A', 0, 0, 'a', scan::kUp, 141, 152},
    {"kDN", 'B', 0, 0, 'b', scan::kDown, 145, 160},
    {"kRIT", 'C', 0, 0, 'c', scan::kRight, scan::kCtrlRight, 157},
    {"kLFT", 'D', 0, 0, 'd', scan::kLeft, scan::kCtrlLeft, 155},
    {"kHOM", 'H', 1, 7, 0, scan::kHome, 119, 151},
    {"kEND", 'F', 4, 8, 0, scan::kEnd, scan::kCtrlEnd, 159},
    {"kIC", '~', 2, 2, 0, scan::kInsert, 146, 162},
    {"kDC", '~', 3, 3, 0, scan::kDelete, 147, 163},
    {"kPRV", '~', 5, 5, 0, scan::kPageUp, 132, 153},
    {"kNXT", '~', 6, 6, 0, scan::kPageDown, 118, 161},
    // The keypad's middle key (Begin where Num Lock is off), which the PC
    // gives a scan code of its own only with Ctrl.
    {"kBEG", 'E', 0, 0, 0, kKeypadMiddle, 143, kKeypadMiddle},
};

std::uint8_t cursorScan(const CursorKey& key, int modifier) {
  if (hasAlt(modifier)) return key.alt;  // Alt wins over Ctrl
  if (hasCtrl(modifier)) return key.ctrl;
  return key.plain;
}

// The function keys F1 to F12 with the modifiers: Shift, Ctrl and Alt
// each have a block of ten for F1 to F10 and a pair for F11 and F12;
// Alt wins over Ctrl, and Ctrl over Shift (the PC has no code for Shift
// on top of Ctrl).
std::uint8_t functionScan(int n, int modifier) {
  auto of = [n](std::uint8_t firstOfTen, std::uint8_t firstOfPair) {
    return static_cast<std::uint8_t>(n <= 10 ? firstOfTen + n - 1 : firstOfPair + n - 11);
  };
  if (hasAlt(modifier)) return of(104, 139);
  if (hasCtrl(modifier)) return of(94, 137);
  if (hasShift(modifier)) return of(84, 135);
  return scan::function(n);
}

// The numbers of xterm's CSI n ~ for F5 to F12 (F1 to F4 are SS3 P to S).
constexpr int kXtermFunctionNumbers[12] = {0, 0, 0, 0, 15, 17, 18, 19, 20, 21, 23, 24};
// rxvt's numbers of F1 to F20; its F13 to F20 are Shift+F3 to Shift+F10
// (Shift+F1 and Shift+F2 send what F11 and F12 send: those stay F11 and
// F12).
constexpr int kRxvtFunctionNumbers[20] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                          23, 24, 25, 26, 28, 29, 31, 32, 33, 34};

class Table {
 public:
  Table() {
    addCursorKeys();
    addFunctionKeys();
    add("\x1b[Z", extended(15));  // Shift+Tab
    // The keypad's middle key as the Linux console sends it.
    add("\x1b[G", extended(kKeypadMiddle));
    // The keypad in application mode (vt100's keypad_xmit turns it on).
    const std::pair<char, char> keypad[] = {
        {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'},
        {'w', '7'}, {'x', '8'}, {'y', '9'}, {'n', '.'}, {'l', ','}, {'k', '+'}, {'m', '-'},
        {'j', '*'}, {'o', '/'}, {'M', pc_keys::kEnter},
    };
    for (const auto& [last, character] : keypad) add(std::string("\x1bO") + last, Key(1, character));
  }

  const std::vector<KnownSequence>& all() const { return all_; }
  const std::vector<std::pair<std::string, Key>>& names() const { return names_; }
  std::optional<Key> find(std::string_view bytes) const {
    const auto at = index_.find(std::string(bytes));
    if (at == index_.end()) return std::nullopt;
    return all_[at->second].key;
  }

 private:
  // The first meaning given to a sequence holds.
  void add(const std::string& bytes, const Key& key) {
    if (index_.count(bytes) != 0) return;
    index_.emplace(bytes, all_.size());
    all_.push_back({bytes, key});
  }

  void addCursorKeys() {
    const std::string csi = "\x1b[";
    const std::string ss3 = "\x1bO";
    for (const CursorKey& key : kCursorKeys) {
      const Key plain = extended(key.plain);
      // The plain forms, with and without the keypad's application mode.
      if (key.final != '~') {
        add(csi + key.final, plain);
        add(ss3 + key.final, plain);
      }
      if (key.number != 0) add(csi + std::to_string(key.number) + "~", plain);
      if (key.rxvtNumber != 0) add(csi + std::to_string(key.rxvtNumber) + "~", plain);
      // xterm's modified forms, and the older CSI m X and SS3 m X.
      for (int m = kFirstModifier; m <= kLastModifier; ++m) {
        const Key modified = extended(cursorScan(key, m));
        const std::string digit = std::to_string(m);
        names_.emplace_back(key.capability + digit, modified);
        if (key.final != '~') {
          add(csi + "1;" + digit + key.final, modified);
          add(csi + digit + key.final, modified);
          add(ss3 + digit + key.final, modified);
        }
        if (key.number != 0) add(csi + std::to_string(key.number) + ";" + digit + "~", modified);
      }
      // rxvt's: $ Shift, ^ Ctrl, @ Ctrl+Shift; for the arrows CSI x is
      // Shift and SS3 x Ctrl.
      if (key.rxvtNumber != 0) {
        const std::string n = csi + std::to_string(key.rxvtNumber);
        add(n + "$", extended(cursorScan(key, kShift)));
        add(n + "^", extended(cursorScan(key, kCtrl)));
        add(n + "@", extended(cursorScan(key, kCtrlShift)));
      }
      if (key.rxvtLetter != 0) {
        add(csi + key.rxvtLetter, extended(cursorScan(key, kShift)));
        add(ss3 + key.rxvtLetter, extended(cursorScan(key, kCtrl)));
      }
    }
    // rxvt's Find and Select, where xterm has Home and End.
    add(csi + "1$", extended(scan::kHome));
    add(csi + "1^", extended(119));
    add(csi + "1@", extended(119));
    add(csi + "4$", extended(scan::kEnd));
    add(csi + "4^", extended(scan::kCtrlEnd));
    add(csi + "4@", extended(scan::kCtrlEnd));
  }

  void addFunctionKeys() {
    const std::string csi = "\x1b[";
    const std::string ss3 = "\x1bO";
    for (int n = 1; n <= 12; ++n) {
      if (n <= 4) {
        const char final = static_cast<char>('P' + n - 1);
        add(ss3 + final, extended(functionScan(n, 1)));
        for (int m = kFirstModifier; m <= kLastModifier; ++m) {
          const std::string digit = std::to_string(m);
          add(csi + "1;" + digit + final, extended(functionScan(n, m)));
          add(ss3 + digit + final, extended(functionScan(n, m)));  // older xterm
        }
      } else {
        const std::string number = csi + std::to_string(kXtermFunctionNumbers[n - 1]);
        add(number + "~", extended(functionScan(n, 1)));
        for (int m = kFirstModifier; m <= kLastModifier; ++m)
          add(number + ";" + std::to_string(m) + "~", extended(functionScan(n, m)));
      }
    }
    // The Linux console's F1 to F5.
    for (int n = 1; n <= 5; ++n) add(csi + "[" + static_cast<char>('A' + n - 1), extended(functionScan(n, 1)));
    // rxvt's: ~ plain, $ Shift, ^ Ctrl, @ Ctrl+Shift.
    for (int f = 1; f <= 20; ++f) {
      const int n = f <= 12 ? f : f - 10;
      const bool shifted = f > 12;
      const std::string number = csi + std::to_string(kRxvtFunctionNumbers[f - 1]);
      add(number + "~", extended(functionScan(n, shifted ? kShift : 1)));
      add(number + "$", extended(functionScan(n, kShift)));
      add(number + "^", extended(functionScan(n, shifted ? kCtrlShift : kCtrl)));
      add(number + "@", extended(functionScan(n, kCtrlShift)));
    }
  }

  std::vector<KnownSequence> all_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::pair<std::string, Key>> names_;
};

const Table& table() {
  static const Table made;
  return made;
}

}  // namespace

const std::vector<KnownSequence>& all() { return table().all(); }

std::optional<Key> keyOf(std::string_view bytes) { return table().find(bytes); }

const std::vector<std::pair<std::string, Key>>& modifiedKeyNames() { return table().names(); }

SequencePart sequencePart(char32_t ch) {
  if (ch == '$') return SequencePart::kFinal;
  if (ch >= 0x20 && ch <= 0x3F) return SequencePart::kParameter;
  if (ch >= 0x40 && ch <= 0x7E) return SequencePart::kFinal;
  return SequencePart::kNone;
}

std::optional<Key> withAlt(const Key& key) {
  if (key.size() != 2 || key[0] != pc_keys::kExtended) return std::nullopt;
  const auto code = static_cast<std::uint8_t>(key[1]);
  // A function key, plain or with Shift or Ctrl.
  for (int n = 1; n <= 12; ++n) {
    for (int m : {1, kShift, kCtrl}) {
      if (functionScan(n, m) == code) return extended(functionScan(n, 3));
    }
  }
  for (const CursorKey& cursor : kCursorKeys) {
    if (code == cursor.plain || code == cursor.ctrl || code == cursor.alt) return extended(cursor.alt);
  }
  return std::nullopt;
}

}  // namespace kestrin::key_sequences
