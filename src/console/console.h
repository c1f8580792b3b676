// Console: the program's only way to the screen, the keyboard, the tone
// speaker and the clock, with the exact edge behaviour of a PC text
// console: where a text breaks onto the next row, when rows 1 to 24
// scroll, how numbers are spelled, when a pause ends, which keys survive
// it, and which arguments are refused (BasicError 5).
//
// All logic lives here and in the pure helpers it uses; the devices behind
// it (Display, Keyboard, Speaker, Clock) only move bytes and time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/program_hooks.h"
#include "console/devices.h"
#include "console/screen.h"

namespace kestrin {

struct ConsoleDevices {
  Display& display;
  Keyboard& keyboard;
  Speaker& speaker;
  Clock& clock;
};

class Console final : public ProgramHooks {
 public:
  // `monochrome`: what isMonochrome answers (NO_COLOR, or a terminal
  // without colours).  `interactive`: false in the batch form, where
  // nothing is drawn and pauses and tones do not wait.
  Console(ConsoleDevices devices, bool monochrome, bool interactive);

  void clearScreen();
  void locate(int row, int col);
  void setColor(int foreground);
  void setColor(int foreground, int background);
  void resetDisplayMode();
  void print(std::string_view text);
  void printLine(std::string_view text);
  void printNumber(std::int32_t value);
  void newLine();

  Key pollKey();
  std::string inputLine();
  void tone(int hz, float durationTicks);
  void pause(std::int32_t seconds);
  // Waits until a key is queued, and takes none: unlike pause(0), a key
  // typed before the call ends it at once, so that no key pressed while
  // a wait is being entered is missed.  Returns at once in the batch form.
  void awaitKey();
  // Drops every key that is waiting, as pollKey would return them one by
  // one, but without bringing the display up to date first: what was
  // drawn just before becomes visible only at the next wait, so that no
  // key typed once it shows can be dropped.
  void discardKeys();

  // Whether the cell (row, col) already shows `glyph` in the colour that
  // setColor(foreground) gives over the background in force: drawing it
  // there again would change nothing.
  bool showsGlyph(int row, int col, std::uint8_t glyph, int foreground) const {
    if (row < 1 || row > Screen::kRows || col < 1 || col > Screen::kCols) return false;
    return screen_.at(row, col) == Cell{glyph, attributeOf(foreground, background_)};
  }
  // For work that goes on long without any console operation (a line of
  // megabytes read): as keepUp().
  void checkEndSignal() override { keepUp(); }
  // What every console operation does besides its own work, for a caller
  // that has found its work already done: ends the program when a
  // terminating signal is pending, and lets a display that holds a change
  // back draw it once its frame is over.  Changes nothing on the screen.
  void keepUp() {
    watchSignals();
    if (interactive_ && unflushed_) changed();
  }

  // Brings the display up to date at once, for work about to wait without
  // any console operation (another run's hold of the output directory).
  void showNow() {
    watchSignals();
    if (interactive_) flushDisplay();
  }

  bool isMonochrome() const { return monochrome_; }
  bool isInteractive() const { return interactive_; }

  void registerEndAction(std::function<void()> action) override;
  // Runs the end actions in order, lets the queued tones sound to their
  // end, silences the speaker, shows the cursor where it stands, brings
  // the display up to date and throws ProgramEnd{exitStatus}.  Never
  // returns.
  [[noreturn]] void endProgram(int exitStatus);

  // For the devices (redraw on resize or resume) and for tests.
  const Screen& screen() const { return screen_; }
  const CursorState& cursor() const { return cursor_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

 private:
  // The PC keyboard buffer holds 15 keys; keys typed beyond it are lost.
  static constexpr std::size_t kKeyQueueCapacity = 15;

  // Where the echo of a typed line stands on the screen: the line's
  // character i is in column (startCol - 1 + i) MOD 80 + 1 of the row of
  // its piece (startCol - 1 + i) DIV 80.  Rows are given out to pieces as
  // the line grows, scrolling the text window on row 24 as printed text
  // does; a piece scrolled off the top has row 0.
  struct Echo {
    static constexpr int kMaxPieces = 6;  // 79 + 255 characters, and the cursor
    int startCol = 1;
    int rows[kMaxPieces] = {};
    int pieces = 0;
    std::size_t drawn = 0;  // echo cells written so far, from the start
  };

  // The screen attribute of a colour pair: bit 7 blinks for foregrounds
  // 16 to 31.
  static std::uint8_t attributeOf(int foreground, int background) {
    return static_cast<std::uint8_t>(((background & 7) << 4) | (foreground & 15) |
                                     (foreground >= 16 ? 0x80 : 0));
  }

  // Ends the program at once when a terminating signal is pending; the
  // first thing every console operation does.
  void watchSignals() {
    if (const int signal = dev_.keyboard.pendingEndSignal(); signal != 0 && !ending_)
      [[unlikely]] endForSignal(signal);
  }
  [[noreturn]] void endForSignal(int signal);
  // The common end: end actions, silence, cursor visible, display up to date.
  void finish();
  // Waits until the queued tones have sounded (on the clock, then for the
  // device).
  void letTonesSoundOut();
  void runEndActions();

  void changed() { dev_.display.changed(screen_, cursor_); unflushed_ = true; }
  void flushDisplay() { dev_.display.flush(screen_, cursor_); unflushed_ = false; }

  Cell blank() const { return Cell{' ', attribute_}; }
  void writeText(std::string_view text);
  void writeGlyph(std::uint8_t byte);
  void controlByte(std::uint8_t byte);
  void lineEnd();
  void clearCells();

  void drainKeyboard();
  void queueKey(Key key);
  std::optional<Key> nextTypedKey();
  void emptyKeyQueue();

  // The screen cell (row, column) of character `index` of the typed line.
  std::pair<int, int> echoCell(Echo& echo, std::size_t index);
  void drawEcho(Echo& echo, const std::string& line, std::size_t position);
  [[noreturn]] void breakInput();

  ConsoleDevices dev_;
  bool monochrome_;
  bool interactive_;
  Screen screen_;
  CursorState cursor_;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = 0x07;
  std::deque<Key> keys_;
  std::vector<std::function<void()>> endActions_;
  std::size_t nextEndAction_ = 0;  // end actions run at most once each
  bool ending_ = false;            // the end has begun: no more signal checks
  bool unflushed_ = false;         // changes the display may still hold back
  Nanos toneEnd_{0};               // when the last queued tone stops sounding
};

}  // namespace kestrin
