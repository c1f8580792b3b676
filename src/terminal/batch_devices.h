// The devices of the batch form: Kestrin run as a plain command, with
// standard input or output not a terminal.  Nothing is drawn and no key
// ever comes; the batch report (program/report.h) tells the caller what
// happened instead.
#pragma once

#include "console/devices.h"

namespace kestrin {

class SignalWatch;

class BatchDisplay : public Display {
 public:
  void changed(const Screen&, const CursorState&) override {}
  void flush(const Screen&, const CursorState&) override {}
  void beep() override {}
};

class BatchKeyboard : public Keyboard {
 public:
  // `signals` (may be null) tells of a terminating signal, so that the
  // files are closed before the program ends for it.
  explicit BatchKeyboard(const SignalWatch* signals = nullptr) : signals_(signals) {}
  // There are no keys: never waits.
  std::optional<Key> readKey(std::optional<Nanos>) override { return std::nullopt; }
  int pendingEndSignal() override;

 private:
  const SignalWatch* signals_;
};

}  // namespace kestrin
