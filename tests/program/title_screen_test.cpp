#include "program/title_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "program/banner.h"
#include "support/app_rig.h"

namespace kestrin::testing {
namespace {

const std::string kTopBar = [] {
  std::string bar;
  for (int i = 0; i < 39; ++i) bar += "\xDA\xBF";
  return bar;
}();
const std::string kBottomBar = [] {
  std::string bar;
  for (int i = 0; i < 39; ++i) bar += "\xC0\xD9";
  return bar;
}();

TEST(Banner, RowsKeepTheirShape) {
  struct Shape {
    std::size_t length;
    std::size_t firstArtColumn;
  };
  const Shape shapes[8] = {{47, 2}, {47, 3}, {64, 3}, {64, 3}, {64, 3}, {64, 3}, {64, 2}, {75, 3}};
  const auto& rows = bannerRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("art row " + std::to_string(i + 1));
    const std::string& row = rows[i];
    EXPECT_EQ(row.size(), shapes[i].length);
    EXPECT_EQ(row.find_first_not_of(' ') + 1, shapes[i].firstArtColumn);
    EXPECT_NE(row.back(), ' ');
    const std::string art = i == 7 ? row.substr(0, 64) : row;
    const std::string allowed = i == 7 ? " \xDF" : " \xB1\xDB\xDC\xDF";
    EXPECT_EQ(art.find_first_not_of(allowed), std::string::npos);
    if (i < 2) {
      EXPECT_EQ(row.substr(12, 26), std::string(26, ' ')) << "columns 13 to 38";
    }
  }
  EXPECT_EQ(rows[7].substr(64), "  Version 3");
}

TEST(TitleScreen, ColourDisplayPlacesAndColours) {
  AppRig rig;
  rig.console.setColor(14, 1);
  showTitle(rig.program);
  const Screen& screen = rig.screen();

  struct Piece {
    int row;
    int col;
    std::string text;
    int colour;
  };
  const auto& art = bannerRows();
  std::vector<Piece> pieces = {
      {1, 1, kTopBar, 11},
      {2, 1, kBottomBar, 11},
      {3, 14, "Caldmere Software Systems", 9},
      {3, 49, "Basic Source Code Extractor", 9},
      {11, 1, kTopBar, 11},
      {12, 1, kBottomBar, 11},
  };
  for (int row = 4; row <= 10; ++row) pieces.push_back({row, 1, art[row - 3], 10});
  pieces.push_back({3, 1, art[0].substr(0, 13), 10});
  pieces.push_back({3, 39, art[0].substr(38), 10});
  for (const Piece& piece : pieces) {
    SCOPED_TRACE("row " + std::to_string(piece.row) + " col " + std::to_string(piece.col));
    EXPECT_EQ(rowText(screen, piece.row, piece.col, static_cast<int>(piece.text.size())), piece.text);
    for (int col = piece.col; col < piece.col + static_cast<int>(piece.text.size()); ++col)
      EXPECT_EQ(foregroundAt(screen, piece.row, col), piece.colour) << "col " << col;
  }
  for (int row = 1; row <= 25; ++row) {
    if (row >= 13) {
      EXPECT_EQ(trimmedRow(screen, row), "") << "row " << row;
    }
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(backgroundAt(screen, row, col), 1);
  }
  EXPECT_EQ(rig.console.cursor().row, 14);
  EXPECT_EQ(rig.console.cursor().col, 1);
  EXPECT_EQ(rig.console.foreground(), 9);
}

TEST(TitleScreen, ChimeSoundsBetweenTheArtAndTheTexts) {
  AppRig rig;
  showTitle(rig.program);
  std::vector<int> hz;
  for (const PlayedTone& tone : rig.speaker.tones) hz.push_back(tone.hz);
  EXPECT_EQ(hz, (std::vector<int>{1000, 750, 1400, 1050, 1800, 1350, 2200, 1650}));
  // While the chime waits for its tones the art is up and the texts not yet.
  ASSERT_FALSE(rig.display.screens.empty());
  const Screen& during = rig.display.screens.front();
  EXPECT_EQ(rowText(during, 10, 1), rowText(rig.screen(), 10, 1));
  EXPECT_EQ(rowText(during, 3, 14, 25), std::string(25, ' '));
  EXPECT_EQ(trimmedRow(during, 3), bannerRows()[0]);
}

TEST(TitleScreen, MonochromeDisplaySetsNoColour) {
  AppRig rig(/*monochrome=*/true);
  showTitle(rig.program);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(rig.screen().at(row, col).attr, 0x07);
  EXPECT_EQ(rowText(rig.screen(), 3, 14, 25), "Caldmere Software Systems");
  EXPECT_EQ(trimmedRow(rig.screen(), 10), bannerRows()[7]);
}

TEST(TitleScreen, SecondTitleClearsTheFirstScreen) {
  AppRig rig;
  showTitle(rig.program);
  const Screen first = rig.screen();
  rig.console.locate(20, 5);
  rig.console.print("left over");
  showTitle(rig.program);
  // Blank cells may differ in the foreground they were cleared with.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const Cell before = first.at(row, col);
      const Cell after = rig.screen().at(row, col);
      ASSERT_EQ(after.ch, before.ch) << row << "/" << col;
      if (before.ch != ' ') {
        ASSERT_EQ(after.attr, before.attr) << row << "/" << col;
      }
    }
}

// Back to a title that stands (the menu again), the texts are already up
// while the chime waits: the title never leaves the screen, so nothing of
// it is drawn again; what changes below it is cleared as ever.  A title
// that stood with other colours (or none) is drawn as at first.
TEST(TitleScreen, ATitleThatStandsStaysUpThroughTheChime) {
  AppRig rig;
  rig.console.setColor(14, 1);
  showTitle(rig.program);
  const Screen first = rig.screen();
  rig.console.locate(20, 5);
  rig.console.print("left over");
  rig.display.screens.clear();
  showTitle(rig.program);
  ASSERT_FALSE(rig.display.screens.empty());
  const Screen& during = rig.display.screens.front();
  // Blank cells may differ in the foreground they were cleared with.
  for (int row = 1; row <= 12; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(during.at(row, col).ch, first.at(row, col).ch) << row << "/" << col;
      const int shown = during.at(row, col).ch == ' ' ? 0x70 : 0xFF;
      ASSERT_EQ(during.at(row, col).attr & shown, first.at(row, col).attr & shown) << row << "/" << col;
    }
  EXPECT_EQ(rowText(during, 20, 5, 9), std::string(9, ' '));
  EXPECT_EQ(rig.console.cursor().row, 14);
  EXPECT_EQ(rig.console.foreground(), 9);

  // The texts gone (another screen stood there): as at first.
  rig.console.locate(3, 14);
  rig.console.print("another text here        ");
  rig.display.screens.clear();
  showTitle(rig.program);
  ASSERT_FALSE(rig.display.screens.empty());
  EXPECT_EQ(rowText(rig.display.screens.front(), 3, 14, 25), std::string(25, ' '));
  EXPECT_EQ(rowText(rig.screen(), 3, 14, 25), "Caldmere Software Systems");
}

}  // namespace
}  // namespace kestrin::testing
