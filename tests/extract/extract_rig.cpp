/*
 * Turns the recorded states of the progress row and the played tones into plain values that a test
 * can compare, and joins lines into source text.
 */
#include "extract/extract_rig.h"

namespace kestrin::testing {

std::string textOf(const RowCells& row) {
  std::string text;
  for (const Cell& cell : row) text += static_cast<char>(cell.ch);
  return text;
}

const RowCells* lastRowStartingWith(const ProgressRowDisplay& display,
                                    std::string_view prefix) {
  // Newest state first. The pointer returned leads into display.states, so clearing that vector or
  // adding a state to it can leave it dangling.
  for (auto it = display.states.rbegin(); it != display.states.rend(); ++it)
    if (textOf(*it).starts_with(prefix)) return &*it;
  return nullptr;
}

std::vector<Dot> dotsOf(const RowCells& row, int from) {
  std::vector<Dot> dots;
  for (int col = from; col <= Screen::kCols; ++col)
    if (row[col - 1].ch == '.') dots.push_back({col, row[col - 1].attr & 0x0F});
  return dots;
}

std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

int ExtractRig::clicks() const {
  int count = 0;
  for (const PlayedTone& tone : speaker.tones) count += tone.hz == 5000;
  return count;
}

}  // namespace kestrin::testing
