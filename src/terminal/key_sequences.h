// The byte sequences that terminals send for keys without a character,
// and the PC key each one is.
//
// A terminal description tells ncurses what one terminal sends, and often
// not all of it: GNU screen's has no modified function keys, vt100's no
// Shift+Tab, and tmux or screen pass on what the terminal outside them
// sends.  Kestrin knows the forms that xterm and rxvt send for the
// function keys, the cursor keys and the editing keys with Shift, Ctrl
// and Alt, the forms of the cursor keys with and without the keypad's
// application mode, Shift+Tab, and the keypad in application mode.  The
// terminal teaches them to ncurses where its description lacks them, so
// that none of them arrives as Esc and a row of characters; what the
// description itself says of a sequence always holds.
//
// Pure code: the table is made here and tested from strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/devices.h"

namespace kestrin::key_sequences {

struct KnownSequence {
  std::string bytes;  // beginning with Esc
  Key key;            // the PC key
};

// Every sequence Kestrin knows, each once; none is the beginning of
// another.
const std::vector<KnownSequence>& all();

// The PC key that `bytes` are, when they are one of the known sequences.
std::optional<Key> keyOf(std::string_view bytes);

// The terminfo names of the modified cursor and editing keys ("kUP5" is
// Ctrl+Up), which a description may give forms of its own, with the PC
// key of each.
const std::vector<std::pair<std::string, Key>>& modifiedKeyNames();

// Esc right before a key is how terminals that send Alt as a prefix
// (rxvt, a terminal set to "meta sends escape") send Alt with it: the PC
// key Alt with `key` (Alt+F1 for F1, Shift+F1 or Ctrl+F1; Alt+Up for Up),
// or std::nullopt when the PC has no Alt form of it.
std::optional<Key> withAlt(const Key& key);

// A sequence that no table and no description names (a modifier beyond
// Ctrl+Alt+Shift, such as xterm's Meta in ESC [1;10A; a key of a
// keyboard protocol; a form of some other terminal's) still ends at its
// final byte, and is a key without a character.  Which part of such a
// sequence a character after ESC [ or ESC O is: its parameters (digits,
// ";" and the like, and the intermediate bytes), its final byte (a letter,
// "~", "^", "@", or "$", which ends rxvt's Shift forms), or no part of one.
enum class SequencePart { kParameter, kFinal, kNone };
SequencePart sequencePart(char32_t ch);

}  // namespace kestrin::key_sequences
