// The 25 x 80 text screen as the program sees it: a character byte (code
// page 437) and a PC attribute byte per cell, plus the cursor.  Pure data;
// Console writes into it and a Display shows it.
#pragma once

#include <array>
#include <cstdint>

namespace kestrin {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

struct CursorState {
  int row = 1;             // 1 to 25
  int col = 1;             // 1 to 81 (81: past the end of the row, never shown)
  bool visible = false;    // only while a line is typed, and after the end
  bool insertMode = false; // block cursor in insert mode, underline otherwise
  bool operator==(const CursorState&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kWindowRows = 24;  // rows 1 to 24 scroll, row 25 never

  // Rows and columns count from 1, as everywhere in the program.
  Cell& at(int row, int col) { return cells_[index(row, col)]; }
  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }

  void fill(Cell blank) { cells_.fill(blank); }
  void fillRow(int row, Cell blank);
  // Rows 2 to 24 move up one row, row 24 becomes `blank`, row 25 stays.
  void scrollWindowUp(Cell blank);

  bool operator==(const Screen&) const = default;

 private:
  static constexpr std::size_t index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kCols + (col - 1));
  }
  std::array<Cell, kRows * kCols> cells_{};
};

}  // namespace kestrin
