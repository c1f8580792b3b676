// The editing rules of a typed line: what each key does to the line, the
// typing position and the insert mode.  Pure: Console shows the line and
// the cursor, beeps, and ends the input on Enter or a break.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrin {

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  enum class Outcome {
    kGoOn,   // the key was handled (or ignored); keep typing
    kBeep,   // the key was refused, or only partly taken: beep
    kEnter,  // the line is done
    kBreak,  // Ctrl+C or Ctrl+Break: the program ends
  };

  LineEditor() { line_.reserve(kMaxLength); }

  // Handles one key as the PC keyboard gives it (see pc_keys.h).
  Outcome press(std::string_view key);

  const std::string& line() const { return line_; }
  // The typing position, 0 (before the first character) to the length.
  std::size_t position() const { return pos_; }
  bool insertMode() const { return insert_; }

 private:
  Outcome pressOrdinary(char c);
  Outcome pressExtended(unsigned char scan);
  // Types one character at the typing position; false when the line is
  // full and the character would lengthen it.
  bool type(char c);
  Outcome typeTab();
  void backspace();
  void wordLeft();
  void wordRight();

  std::string line_;
  std::size_t pos_ = 0;
  bool insert_ = false;
};

}  // namespace kestrin
