#include "console/line_editor.h"

#include <algorithm>

#include "console/pc_keys.h"

namespace kestrin {
namespace {

// Words, for Ctrl+Left and Ctrl+Right, are runs of letters and digits.
bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr std::size_t kTabStop = 8;

}  // namespace

LineEditor::Outcome LineEditor::press(std::string_view key) {
  if (key.empty()) return Outcome::kGoOn;  // Shift, Ctrl or Alt alone
  if (key.size() == 1) return pressOrdinary(key[0]);
  if (key.size() == 2 && key[0] == pc_keys::kExtended)
    return pressExtended(static_cast<unsigned char>(key[1]));
  return Outcome::kBeep;  // nothing the PC keyboard gives
}

LineEditor::Outcome LineEditor::pressOrdinary(char c) {
  switch (c) {
    case pc_keys::kEnter:
      insert_ = false;
      return Outcome::kEnter;
    case pc_keys::kCtrlC:
      return Outcome::kBreak;
    case pc_keys::kBackspace:
      backspace();
      return Outcome::kGoOn;
    case pc_keys::kTab:
      return typeTab();
    case pc_keys::kEsc:
      line_.clear();
      pos_ = 0;
      insert_ = false;
      return Outcome::kGoOn;
    case pc_keys::kCtrlG:
    case pc_keys::kCtrlL:
    case '\0':  // a lone 0 carries no character
      return Outcome::kBeep;
    default:
      return type(c) ? Outcome::kGoOn : Outcome::kBeep;
  }
}

LineEditor::Outcome LineEditor::pressExtended(unsigned char scan) {
  namespace s = pc_keys::scan;
  if (scan == 0) return Outcome::kBreak;  // Ctrl+Break
  if ((scan >= s::kF1 && scan <= s::kF10) || scan == s::kF11 || scan == s::kF12)
    return Outcome::kGoOn;
  switch (scan) {
    case s::kInsert:
      insert_ = !insert_;
      return Outcome::kGoOn;
    case s::kDelete:
      if (pos_ < line_.size()) line_.erase(pos_, 1);
      return Outcome::kGoOn;
    default:
      break;
  }
  // The moves below all switch insert mode off.
  switch (scan) {
    case s::kLeft:
      insert_ = false;
      if (pos_ > 0) --pos_;
      return Outcome::kGoOn;
    case s::kRight:
      insert_ = false;
      if (pos_ < line_.size()) {
        ++pos_;
        return Outcome::kGoOn;
      }
      return type(' ') ? Outcome::kGoOn : Outcome::kBeep;
    case s::kCtrlLeft:
      insert_ = false;
      wordLeft();
      return Outcome::kGoOn;
    case s::kCtrlRight:
      insert_ = false;
      wordRight();
      return Outcome::kGoOn;
    case s::kHome:
      insert_ = false;
      pos_ = 0;
      return Outcome::kGoOn;
    case s::kEnd:
      insert_ = false;
      pos_ = line_.size();
      return Outcome::kGoOn;
    case s::kCtrlEnd:
      insert_ = false;
      line_.resize(pos_);
      return Outcome::kGoOn;
    default:
      // Up, Down, the page keys, Alt with a letter or digit and every
      // other key without a character.
      return Outcome::kBeep;
  }
}

bool LineEditor::type(char c) {
  if (!insert_ && pos_ < line_.size()) {
    line_[pos_++] = c;
    return true;
  }
  if (line_.size() >= kMaxLength) return false;
  line_.insert(pos_++, 1, c);
  return true;
}

LineEditor::Outcome LineEditor::typeTab() {
  // Blanks up to the next multiple of 8 of the typing position.  Like any
  // key that would make the line too long, a Tab whose blanks do not all
  // fit beeps and types none of them.
  const std::size_t blanks = kTabStop - pos_ % kTabStop;
  const std::size_t overwritten = insert_ ? 0 : std::min(blanks, line_.size() - pos_);
  if (line_.size() + blanks - overwritten > kMaxLength) return Outcome::kBeep;
  for (std::size_t i = 0; i < blanks; ++i) type(' ');
  return Outcome::kGoOn;
}

void LineEditor::backspace() {
  if (pos_ > 0) {
    line_.erase(--pos_, 1);
  } else if (!line_.empty()) {
    line_.erase(0, 1);  // at the start: the character under the cursor
  }
}

void LineEditor::wordLeft() {
  std::size_t p = pos_;
  while (p > 0 && !isWordByte(line_[p - 1])) --p;
  while (p > 0 && isWordByte(line_[p - 1])) --p;
  pos_ = p;
}

void LineEditor::wordRight() {
  std::size_t p = pos_;
  const std::size_t end = line_.size();
  while (p < end && isWordByte(line_[p])) ++p;
  while (p < end && !isWordByte(line_[p])) ++p;
  pos_ = p;
}

}  // namespace kestrin
