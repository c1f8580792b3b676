// Stand-ins for the devices, so that tests drive Console without a
// terminal, a sound card or real time.  Nothing here sleeps: the virtual
// clock jumps to whatever moment is waited for.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/devices.h"

namespace kestrin::testing {

class VirtualClock : public Clock {
 public:
  Nanos now() override { return now_; }
  void sleepUntil(Nanos when) override {
    if (when > now_) now_ = when;
  }
  void advance(Nanos by) { now_ += by; }

 private:
  Nanos now_{0};
};

// Keys arrive at scripted moments of the virtual clock.  A key scripted
// with `at` = std::nullopt arrives as soon as anyone waits for a key.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(VirtualClock& clock) : clock_(clock) {}

  // Queue keys that arrive the moment they are waited for.
  void type(const std::string& bytes);  // one key per byte
  void press(const Key& key) { script_.push_back({key, std::nullopt}); }
  // A key that arrives at `at` on the virtual clock.
  void pressAt(const Key& key, Nanos at) { script_.push_back({key, at}); }
  void sendEndSignal(int signal) { endSignal_ = signal; }

  std::optional<Key> readKey(std::optional<Nanos> deadline) override;
  int pendingEndSignal() override { return endSignal_; }

  bool exhausted() const { return script_.empty(); }
  // How often readKey was asked to wait without a deadline while the
  // script was empty (a test that would hang in real life).
  int starvedWaits() const { return starved_; }

 private:
  struct Scripted {
    Key key;
    std::optional<Nanos> at;
  };
  VirtualClock& clock_;
  std::deque<Scripted> script_;
  int endSignal_ = 0;
  int starved_ = 0;
};

struct PlayedTone {
  int hz;
  Nanos start;
  Nanos length;
};

class RecordingSpeaker : public Speaker {
 public:
  explicit RecordingSpeaker(bool canSound = true) : canSound_(canSound) {}
  bool canSound() override { return canSound_; }
  void play(int hz, Nanos start, Nanos length) override {
    tones.push_back({hz, start, length});
  }
  void silence() override { ++silenced; }
  void drain() override {
    ++drained;
    silencedBeforeDrain = silenced;
  }

  std::vector<PlayedTone> tones;
  int silenced = 0;
  int drained = 0;
  int silencedBeforeDrain = 0;

 private:
  bool canSound_;
};

class RecordingDisplay : public Display {
 public:
  void changed(const Screen&, const CursorState&) override { ++changes; }
  void flush(const Screen& screen, const CursorState& cursor) override {
    ++flushes;
    lastFlushed = screen;
    lastCursor = cursor;
  }
  void beep() override { ++beeps; }

  int changes = 0;
  int flushes = 0;
  int beeps = 0;
  Screen lastFlushed;
  CursorState lastCursor;
};

// A console on fake devices, ready to use.
struct FakeConsole {
  explicit FakeConsole(bool monochrome = false, bool interactive = true,
                       bool canSound = true)
      : keyboard(clock),
        speaker(canSound),
        console({display, keyboard, speaker, clock}, monochrome, interactive) {}

  VirtualClock clock;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  RecordingDisplay display;
  Console console;
};

// The characters of a screen row from `col`, `len` cells long (to the end
// of the row by default).
std::string rowText(const Screen& screen, int row, int col = 1, int len = -1);
// The row with trailing blanks removed.
std::string trimmedRow(const Screen& screen, int row);
// Foreground colour (attribute bits 0-3) of a cell.
int foregroundAt(const Screen& screen, int row, int col);
int backgroundAt(const Screen& screen, int row, int col);

}  // namespace kestrin::testing
