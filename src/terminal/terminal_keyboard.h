// The terminal's keyboard: the Keyboard that turns what is typed on the
// terminal that Terminal has started into PC keys.
//
// ncurses reads the bytes; the cursor, editing and function keys, with
// Shift, Ctrl or Alt too, are taught to it in every form terminals send
// them, and the key decoder turns its answers into PC keys.  Reading a
// key draws nothing: between keys it waits on the TerminalWait, which
// acts on the signals that arrive meanwhile.
#pragma once

#include <optional>

#include "console/devices.h"
#include "terminal/key_decoder.h"

namespace kestrin {

class TerminalWait;

class TerminalKeyboard final : public Keyboard {
 public:
  // Teaches ncurses' current screen the key forms it lacks.
  explicit TerminalKeyboard(TerminalWait& wait);
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // Waits for a key until the deadline, or until a terminating signal
  // arrives or the terminal goes away.
  std::optional<Key> readKey(std::optional<Nanos> deadline) override;
  // A terminating signal, or SIGHUP when the terminal has gone away.
  int pendingEndSignal() override;

  // The terminal has been given back: no key comes any more.
  void close() { closed_ = true; }

 private:
  void learnKeys();
  // The next key ncurses has read, without waiting.
  std::optional<Key> takeTypedKey();
  std::optional<Key> takeUnnamedSequence();

  TerminalWait& wait_;
  KeyDecoder decoder_;
  bool closed_ = false;
};

}  // namespace kestrin
