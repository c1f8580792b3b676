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
#include <string>
#include <string_view>
#include <vector>

#include "console/devices.h"
#include "console/screen.h"

namespace kestrin {

struct ConsoleDevices {
  Display& display;
  Keyboard& keyboard;
  Speaker& speaker;
  Clock& clock;
};

class Console {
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

  bool isMonochrome() const { return monochrome_; }
  bool isInteractive() const { return interactive_; }

  void registerEndAction(std::function<void()> action);
  // Runs the end actions in order, silences the speaker, shows the cursor
  // where it stands, brings the display up to date and throws
  // ProgramEnd{exitStatus}.  Never returns.
  [[noreturn]] void endProgram(int exitStatus);

  // For the devices (redraw on resize or resume) and for tests.
  const Screen& screen() const { return screen_; }
  const CursorState& cursor() const { return cursor_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

 private:
  // ... implementation details are Console's own.
  ConsoleDevices dev_;
  bool monochrome_;
  bool interactive_;
  Screen screen_;
  CursorState cursor_;
  int foreground_ = 7;
  int background_ = 0;
  std::deque<Key> keys_;
  std::vector<std::function<void()>> endActions_;
  Nanos toneEnd_{0};
  Nanos lastToneStart_{0};
  bool ended_ = false;
};

}  // namespace kestrin
