/*
 * Checks that a scroll moves the text window, rows 1 to 24, up one row, fills row 24 and leaves
 * row 25 alone.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(ScreenTest, ScrollMovesOnlyTheTextWindow) {
  Screen screen;
  screen.at(2, 1).ch = 'a';
  screen.at(25, 1).ch = 'z';
  screen.at(24, 5).ch = 'w';
  screen.scrollWindowUp(Cell{' ', 0x17});
  EXPECT_EQ(screen.at(1, 1).ch, 'a');
  EXPECT_EQ(screen.at(23, 5).ch, 'w');
  EXPECT_EQ(screen.at(24, 5), (Cell{' ', 0x17}));
  EXPECT_EQ(screen.at(25, 1).ch, 'z');
}

}  // namespace
}  // namespace kestrin
