#include "console/console.h"

#include <algorithm>
#include <charconv>

#include "basic/basic_error.h"
#include "console/line_editor.h"
#include "console/pc_keys.h"
#include "console/tone_timing.h"

namespace kestrin {
namespace {

constexpr int kLastWindowRow = Screen::kWindowRows;  // 24
constexpr int kPastRowEnd = Screen::kCols + 1;       // column 81

constexpr std::string_view kBreakText = "*Break*";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

}  // namespace

Console::Console(ConsoleDevices devices, bool monochrome, bool interactive)
    : dev_(devices), monochrome_(monochrome), interactive_(interactive) {}

// ---------------------------------------------------------------- screen

void Console::clearScreen() {
  watchSignals();
  clearCells();
  changed();
}

void Console::clearCells() {
  screen_.fill(blank());
  cursor_.row = 1;
  cursor_.col = 1;
}

void Console::locate(int row, int col) {
  watchSignals();
  if (row < 1 || row > Screen::kRows || col < 1 || col > Screen::kCols) throw BasicError(5);
  cursor_.row = row;
  cursor_.col = col;
  changed();
}

void Console::setColor(int foreground) {
  watchSignals();
  if (foreground < 0 || foreground > 31) throw BasicError(5);
  foreground_ = foreground;
  attribute_ = attributeOf(foreground_, background_);
}

void Console::setColor(int foreground, int background) {
  watchSignals();
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    throw BasicError(5);
  foreground_ = foreground;
  background_ = background;
  attribute_ = attributeOf(foreground_, background_);
}

// The display never leaves its colour text mode, so there is nothing to
// put back.
void Console::resetDisplayMode() { watchSignals(); }

void Console::print(std::string_view text) {
  watchSignals();
  writeText(text);
  changed();
}

void Console::printLine(std::string_view text) {
  watchSignals();
  writeText(text);
  lineEnd();
  changed();
}

void Console::printNumber(std::int32_t value) {
  watchSignals();
  // A sign character (blank or "-"), the digits, one blank.
  char form[16];
  form[0] = value < 0 ? '-' : ' ';
  const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  char* end = std::to_chars(form + 1, form + sizeof form - 1, magnitude).ptr;
  *end++ = ' ';
  writeText(std::string_view(form, static_cast<std::size_t>(end - form)));
  changed();
}

void Console::newLine() {
  watchSignals();
  lineEnd();
  changed();
}

void Console::writeText(std::string_view text) {
  // A text that does not fit into the rest of the row starts on a new
  // one; a longer text than a row starts at column 1.
  if (cursor_.col > 1 &&
      static_cast<std::size_t>(cursor_.col - 1) + text.size() > static_cast<std::size_t>(Screen::kCols))
    lineEnd();
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 32) {
      controlByte(byte);
    } else {
      writeGlyph(byte);
    }
  }
}

void Console::writeGlyph(std::uint8_t byte) {
  if (cursor_.col == kPastRowEnd) lineEnd();
  screen_.at(cursor_.row, cursor_.col) = Cell{byte, attribute_};
  ++cursor_.col;
}

void Console::controlByte(std::uint8_t byte) {
  switch (byte) {
    case 7:
      dev_.display.beep();
      return;
    case 9:  // blanks to the next column 8k + 1, at least one
      do writeGlyph(' ');
      while ((cursor_.col - 1) % 8 != 0);
      return;
    case 10:
    case 13:
      lineEnd();
      return;
    case 11:
      cursor_.row = 1;
      cursor_.col = 1;
      return;
    case 12:
      clearCells();
      return;
    case 28:  // right; from column 80 to the next row, not beyond row 24
      if (cursor_.col < Screen::kCols) {
        ++cursor_.col;
      } else if (cursor_.row < kLastWindowRow) {
        ++cursor_.row;
        cursor_.col = 1;
      }
      return;
    case 29:  // left; from column 1 to column 80 of the row above
      if (cursor_.col > 1) {
        --cursor_.col;
      } else if (cursor_.row > 1) {
        --cursor_.row;
        cursor_.col = Screen::kCols;
      }
      return;
    case 30:
      if (cursor_.row > 1) --cursor_.row;
      return;
    case 31:
      if (cursor_.row < kLastWindowRow) ++cursor_.row;
      return;
    default:
      writeGlyph(byte);  // shown as its code page 437 glyph
      return;
  }
}

void Console::lineEnd() {
  cursor_.col = 1;
  if (cursor_.row >= kLastWindowRow) {
    screen_.scrollWindowUp(blank());
    cursor_.row = kLastWindowRow;
  } else {
    ++cursor_.row;
  }
}

// ------------------------------------------------------------------ keys

void Console::queueKey(Key key) {
  // Shift, Ctrl or Alt alone, and keys beyond the buffer, add nothing.
  if (key.empty() || keys_.size() >= kKeyQueueCapacity) return;
  keys_.push_back(std::move(key));
}

void Console::drainKeyboard() {
  const Nanos now = dev_.clock.now();  // a deadline already passed: no waiting
  while (std::optional<Key> key = dev_.keyboard.readKey(now)) queueKey(std::move(*key));
}

void Console::emptyKeyQueue() {
  keys_.clear();
  const Nanos now = dev_.clock.now();
  while (dev_.keyboard.readKey(now)) {
  }
}

Key Console::pollKey() {
  watchSignals();
  // A poll loop is how callers wait for a key: show what they wrote.
  if (unflushed_) flushDisplay();
  drainKeyboard();
  while (!keys_.empty()) {
    Key key = std::move(keys_.front());
    keys_.pop_front();
    if (key != pc_keys::kCtrlBreak) return key;  // Ctrl+Break has no code here
  }
  return {};
}

std::optional<Key> Console::nextTypedKey() {
  if (!keys_.empty()) {
    Key key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  flushDisplay();
  std::optional<Key> key = dev_.keyboard.readKey(std::nullopt);
  watchSignals();
  return key;
}

// ------------------------------------------------------------ line input

std::pair<int, int> Console::echoCell(Echo& echo, std::size_t index) {
  const std::size_t linear = static_cast<std::size_t>(echo.startCol - 1) + index;
  const int piece = static_cast<int>(linear / Screen::kCols);
  while (echo.pieces <= piece && echo.pieces < Echo::kMaxPieces) {
    // The next row for the line, as a line end from the row before gives.
    const int previous = echo.rows[echo.pieces - 1];
    if (previous >= kLastWindowRow) {
      screen_.scrollWindowUp(blank());
      for (int i = 0; i < echo.pieces; ++i)
        if (echo.rows[i] >= 1 && echo.rows[i] <= kLastWindowRow) --echo.rows[i];
      echo.rows[echo.pieces++] = kLastWindowRow;
    } else {
      echo.rows[echo.pieces++] = previous + 1;
    }
  }
  return {echo.rows[std::min(piece, Echo::kMaxPieces - 1)],
          static_cast<int>(linear % Screen::kCols) + 1};
}

void Console::drawEcho(Echo& echo, const std::string& line, std::size_t position) {
  // Rewrites the typed line and blanks what a shorter line left behind;
  // cells the line never reached keep whatever the screen held.
  const std::size_t cells = std::max(echo.drawn, line.size());
  for (std::size_t i = 0; i < cells; ++i) {
    const auto [row, col] = echoCell(echo, i);
    if (row < 1) continue;  // scrolled off the top
    const auto byte = static_cast<std::uint8_t>(i < line.size() ? line[i] : ' ');
    screen_.at(row, col) = Cell{byte, attribute_};
  }
  echo.drawn = cells;
  const auto [row, col] = echoCell(echo, position);
  cursor_.row = std::max(row, 1);
  cursor_.col = col;
}

std::string Console::inputLine() {
  watchSignals();
  if (cursor_.col == kPastRowEnd) lineEnd();
  LineEditor editor;
  Echo echo;
  echo.startCol = cursor_.col;
  echo.rows[0] = cursor_.row;
  echo.pieces = 1;
  cursor_.visible = true;
  cursor_.insertMode = false;
  changed();
  for (;;) {
    std::optional<Key> key = nextTypedKey();
    // No key can come any more (the keyboard is gone): take the line as
    // it stands, as Enter would.
    const LineEditor::Outcome outcome =
        key ? editor.press(*key) : LineEditor::Outcome::kEnter;
    if (outcome == LineEditor::Outcome::kBreak) breakInput();
    if (outcome == LineEditor::Outcome::kBeep) dev_.display.beep();
    if (outcome == LineEditor::Outcome::kEnter) break;
    drawEcho(echo, editor.line(), editor.position());
    cursor_.insertMode = editor.insertMode();
    changed();
  }
  // The line end goes from the row the typing cursor stood on.
  cursor_.visible = false;
  cursor_.insertMode = false;
  lineEnd();
  changed();
  return editor.line();
}

void Console::breakInput() {
  // Ctrl+C or Ctrl+Break while typing: the program ends at once, without
  // the error trap and without the farewell.
  emptyKeyQueue();
  cursor_.visible = false;
  cursor_.insertMode = false;
  writeText(kBreakText);
  changed();
  runEndActions();
  dev_.speaker.silence();
  toneEnd_ = std::min(toneEnd_, dev_.clock.now());
  lineEnd();
  writeText(kHitAnyKey);
  changed();
  emptyKeyQueue();
  flushDisplay();
  dev_.keyboard.readKey(std::nullopt);
  if (const int signal = dev_.keyboard.pendingEndSignal(); signal != 0) endForSignal(signal);
  finish();
  throw ProgramEnd{130, 0};
}

// ------------------------------------------------------- tones and pauses

void Console::tone(int hz, float durationTicks) {
  watchSignals();
  if (durationTicks == 0) {
    // Drops every queued tone and silences the speaker.
    dev_.speaker.silence();
    toneEnd_ = std::min(toneEnd_, dev_.clock.now());
    return;
  }
  const int units = toneUnits(durationTicks);  // error 5 for refused durations
  if (units == 0) return;
  const bool sounds = interactive_ && dev_.speaker.canSound();
  if (sounds) {
    // Wait until no tone is queued and the sounding one has at most one
    // step left, so that this one follows it without a gap.
    const Nanos waitUntil = toneEnd_ - stepsToNanos(1);
    if (waitUntil > dev_.clock.now()) {
      flushDisplay();
      dev_.clock.sleepUntil(waitUntil);
      watchSignals();
    }
  }
  if (!toneFrequencyAccepted(hz)) throw BasicError(5);
  if (!sounds) return;
  const Nanos start = std::max(dev_.clock.now(), toneEnd_);
  const Nanos length = stepsToNanos(toneSteps(units));
  dev_.speaker.play(hz, start, length);
  toneEnd_ = start + length;
}

void Console::pause(std::int32_t seconds) {
  watchSignals();
  if (!interactive_) return;
  // Keys typed before the pause are queued first: they do not end it.
  drainKeyboard();
  flushDisplay();
  std::optional<Nanos> deadline;
  if (const std::optional<std::int64_t> ticks = pauseTicks(seconds))
    deadline = dev_.clock.now() + ticksToNanos(*ticks);
  // The key that ends the pause stays queued.  No key at all (time up,
  // or a keyboard that can give none) ends the pause too.
  std::optional<Key> key = dev_.keyboard.readKey(deadline);
  watchSignals();
  if (key) queueKey(std::move(*key));
}

void Console::discardKeys() {
  watchSignals();
  drainKeyboard();
  keys_.clear();
}

void Console::awaitKey() {
  watchSignals();
  if (!interactive_) return;
  drainKeyboard();
  if (!keys_.empty()) return;
  flushDisplay();
  std::optional<Key> key = dev_.keyboard.readKey(std::nullopt);
  watchSignals();
  if (key) queueKey(std::move(*key));
}

// ---------------------------------------------------------------- the end

void Console::registerEndAction(std::function<void()> action) {
  endActions_.push_back(std::move(action));
}

void Console::runEndActions() {
  ending_ = true;
  // An action that fails leaves the later ones for a second call; none
  // ever runs twice.
  while (nextEndAction_ < endActions_.size()) {
    std::function<void()> action = std::move(endActions_[nextEndAction_++]);
    action();
  }
}

void Console::letTonesSoundOut() {
  if (!interactive_ || !dev_.speaker.canSound()) return;
  if (toneEnd_ > dev_.clock.now()) {
    flushDisplay();
    dev_.clock.sleepUntil(toneEnd_);
  }
  dev_.speaker.drain();
}

void Console::finish() {
  runEndActions();
  dev_.speaker.silence();
  toneEnd_ = std::min(toneEnd_, dev_.clock.now());
  cursor_.visible = true;
  cursor_.insertMode = false;
  flushDisplay();
}

void Console::endProgram(int exitStatus) {
  // The files are stored first; then the tones still queued (the
  // farewell's chime, whose last tone has only begun) sound to their end
  // before the speaker falls silent.  Without a sound device no tone was
  // timed, and nothing waits.
  runEndActions();
  letTonesSoundOut();
  finish();
  throw ProgramEnd{exitStatus, 0};
}

void Console::endForSignal(int signal) {
  finish();
  throw ProgramEnd{128 + signal, signal};
}

}  // namespace kestrin
