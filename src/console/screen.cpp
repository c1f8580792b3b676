/*
 * Fills and scrolls whole rows directly in the row-by-row cell array.
 */
#include "console/screen.h"

#include <algorithm>

namespace kestrin {

void Screen::fillRow(int row, Cell blank) {
  auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 1));
  std::fill(first, first + kCols, blank);
}

void Screen::scrollWindowUp(Cell blank) {
  auto window = cells_.begin();
  // The ranges overlap; front-to-back moving works because the target starts one row earlier.
  std::move(window + kCols, window + kWindowRows * kCols, window);
  fillRow(kWindowRows, blank);
}

}  // namespace kestrin
