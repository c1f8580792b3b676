#include "support/fake_devices.h"

namespace kestrin::testing {

void ScriptedKeyboard::type(const std::string& bytes) {
  for (char c : bytes) press(Key(1, c));
}

std::optional<Key> ScriptedKeyboard::readKey(std::optional<Nanos> deadline) {
  if (script_.empty()) {
    if (!deadline) {
      // Nothing more will ever be typed: a real program would wait for
      // ever.  Count it and hand back nothing so the test can fail.
      ++starved_;
      return std::nullopt;
    }
    clock_.sleepUntil(*deadline);
    return std::nullopt;
  }
  Scripted& next = script_.front();
  Nanos arrival = next.at.value_or(clock_.now());
  if (arrival < clock_.now()) arrival = clock_.now();
  if (deadline && *deadline < arrival) {
    clock_.sleepUntil(*deadline);
    return std::nullopt;
  }
  clock_.sleepUntil(arrival);
  Key key = next.key;
  script_.pop_front();
  return key;
}

std::string rowText(const Screen& screen, int row, int col, int len) {
  if (len < 0) len = Screen::kCols - col + 1;
  std::string text;
  for (int c = col; c < col + len && c <= Screen::kCols; ++c)
    text += static_cast<char>(screen.at(row, c).ch);
  return text;
}

std::string trimmedRow(const Screen& screen, int row) {
  std::string text = rowText(screen, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int foregroundAt(const Screen& screen, int row, int col) {
  return screen.at(row, col).attr & 0x0F;
}

int backgroundAt(const Screen& screen, int row, int col) {
  return (screen.at(row, col).attr >> 4) & 0x07;
}

}  // namespace kestrin::testing
