// A program to extract with in a scratch directory: a console on fake
// devices whose display keeps every state row 18 went through, real file
// channels, and a report that remembers what the batch form would say.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/program_rig.h"

namespace kestrin::testing {

using RowCells = std::array<Cell, Screen::kCols>;

// Keeps each state of row 18 (consecutive repeats once), so that the
// progress row can be seen after the extraction has cleared it.
class ProgressRowDisplay : public Display {
 public:
  void changed(const Screen& screen, const CursorState&) override { keep(screen); }
  void flush(const Screen& screen, const CursorState&) override { keep(screen); }
  void beep() override {}

  std::vector<RowCells> states;

 private:
  void keep(const Screen& screen) {
    RowCells row;
    for (int col = 1; col <= Screen::kCols; ++col) row[col - 1] = screen.at(18, col);
    if (states.empty() || states.back() != row) states.push_back(row);
  }
};

std::string textOf(const RowCells& row);
// The last state of row 18 whose text begins with `prefix`.
const RowCells* lastRowStartingWith(const ProgressRowDisplay& display,
                                    std::string_view prefix);
// Column (1-based) and colour of every "." on a row from column `from`
// on, left to right.
struct Dot {
  int column;
  int colour;
  bool operator==(const Dot&) const = default;
};
std::vector<Dot> dotsOf(const RowCells& row, int from);

// Lines joined with CR LF after each, as a source file holds them.
std::string crlf(std::initializer_list<std::string_view> lines);

struct ExtractRig : ProgramRig<ProgressRowDisplay> {
  using ProgramRig::ProgramRig;

  // How many clicks (the 5000 Hz tone of a routine found) were played.
  int clicks() const;
};

}  // namespace kestrin::testing
