// The on-screen routine listing: which lines give entries, the names they
// show, the grid, and the pages of a long file.
#include "extract/routine_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "extract/extract_rig.h"
#include "program/program.h"

namespace kestrin::testing {
namespace {

// Keeps every screen brought up to date, so that each page can be read
// as the user saw it while Kestrin waited for a key.
class PageDisplay : public Display {
 public:
  void changed(const Screen&, const CursorState&) override {}
  void flush(const Screen& screen, const CursorState&) override {
    flushed.push_back(screen);
  }
  void beep() override {}
  std::vector<Screen> flushed;
};

struct ListingRig : ProgramRig<PageDisplay> {
  explicit ListingRig(bool monochrome = false) : ProgramRig(monochrome) {
    program.state.entry = "list.bas";
  }
  // Lists `source` while the user presses a key every 1000 seconds.
  void list(const std::string& source, int keys = 1) {
    dir.write("list.bas", source);
    for (int i = 1; i <= keys; ++i)
      keyboard.pressAt(" ", std::chrono::seconds(1000 * i));
    listRoutineNames(program);
  }
};

// A source of `count` SUB lines named E1, E2, ...
std::string subs(int count) {
  std::string source;
  for (int i = 1; i <= count; ++i) source += "SUB E" + std::to_string(i) + "\r\n";
  return source;
}

const std::string kClosing = " \xFE Press any key to return to Main Menu \xFE";

TEST(CutAtBlank, TrimsThenCutsAtTheFirstInnerBlank) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"PrintRep", "PrintRep"}, {"A (x)", "A"},     {"  Beep  ", "Beep"},
      {"Total# (", "Total#"},   {"Name(x)", "Name(x)"}, {"Tab\tx y", "Tab\tx"},
      {"", ""},                 {"    ", ""},
  };
  for (const auto& c : cases) {
    ExtractRig rig;
    rig.program.state.currentLine = c.before;
    cutAtBlank(rig.program);
    EXPECT_EQ(rig.program.state.currentLine, c.after) << '"' << c.before << '"';
  }
}

TEST(RoutineListing, EntriesOfEachKindOfLine) {
  const struct {
    const char* line;
    const char* entry;  // nullptr: not listed
  } cases[] = {
      {"SUB PrintReport (x AS INTEGER)", "SUB: PrintRep"},
      {"SUB Beep", "SUB: Beep"},
      {"SUB A (x)", "SUB: A"},
      {"FUNCTION Total# (a, b)", "FNCT: Total#"},
      {"FUNCKEY=1", "FNCT:"},  // FUNC, but shorter than ten characters
      {"FUNCTIONS = FUNCTIONS + 1", "FNCT: ="},
      {"SUB FUNCKEY", "SUB: FUNCKEY"},
      {"SUB ", "SUB:"},
      {"  SUB Indented", nullptr},
      {"sub lower", nullptr},
      {"function lower", nullptr},
      {"SUBTOTAL = 0", nullptr},
      {"DECLARE SUB Beep ()", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ListingRig rig;
    rig.list(std::string(c.line) + "\r\n");
    EXPECT_EQ(trimmedRow(rig.screen(), 15), c.entry ? std::string(" ") + c.entry : "");
  }
}

TEST(RoutineListing, ScreenTextsPlacesAndColours) {
  ListingRig rig;
  rig.list("REM\r\nSUB Init\r\nFUNCTION Max%\r\n");
  const Screen& s = rig.screen();
  EXPECT_EQ(trimmedRow(s, 13),
            " Processing list.bas to display subs and functions names...");
  EXPECT_EQ(foregroundAt(s, 13, 2), 11);
  EXPECT_EQ(foregroundAt(s, 13, 13), 14);
  EXPECT_EQ(foregroundAt(s, 13, 21), 11);
  EXPECT_EQ(rowText(s, 15, 2, 9), "SUB: Init");
  EXPECT_EQ(foregroundAt(s, 15, 2), 10);
  EXPECT_EQ(foregroundAt(s, 15, 7), 14);
  EXPECT_EQ(rowText(s, 15, 17, 10), "FNCT: Max%");
  EXPECT_EQ(foregroundAt(s, 15, 17), 10);
  EXPECT_EQ(foregroundAt(s, 15, 23), 14);
  EXPECT_EQ(rowText(s, 23, 18, 41), kClosing);
  EXPECT_EQ(foregroundAt(s, 23, 19), 12);
  // It waited for one key, which stays for the menu to throw away.
  EXPECT_TRUE(rig.keyboard.exhausted());
  EXPECT_EQ(rig.keyboard.starvedWaits(), 0);
  EXPECT_EQ(rig.console.pollKey(), " ");
}

TEST(RoutineListing, MonochromeSetsNoColour) {
  ListingRig rig(/*monochrome=*/true);
  rig.list("SUB Init\r\n");
  for (int row : {13, 15, 23})
    for (int col = 1; col <= 80; ++col)
      ASSERT_EQ(foregroundAt(rig.screen(), row, col), 7) << row << "," << col;
}

TEST(RoutineListing, GridPlaces) {
  const struct {
    int entries;
    int row, col;  // where the last entry stands at the end
  } cases[] = {
      {6, 16, 2},    // the sixth starts the second row
      {10, 16, 62},  // the tenth ends it
      {45, 23, 62},
      {46, 23, 2},  // drawn on row 24, whose line end scrolled it up
      {56, 15, 2},  // the second page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    ListingRig rig;
    rig.list(subs(c.entries), 2);
    const std::string entry = "SUB: E" + std::to_string(c.entries);
    EXPECT_EQ(rowText(rig.screen(), c.row, c.col, static_cast<int>(entry.size())),
              entry);
    EXPECT_EQ(rowText(rig.screen(), 23, 18, 41), kClosing);
  }
}

TEST(RoutineListing, FiftyFiveEntriesFitOnePage) {
  ListingRig rig;
  rig.list(subs(55));
  // One wait only, for the closing line: every entry is on that screen.
  EXPECT_EQ(rig.keyboard.starvedWaits(), 0);
  const Screen& last = rig.screen();
  EXPECT_EQ(rowText(last, 25, 62, 8), "SUB: E55");
  EXPECT_EQ(rowText(last, 5, 2, 7), "SUB: E1");  // row 15 scrolled up ten rows
}

// Every name of a long file shows on some page, in order, while Kestrin
// waits for the key that turns to the next one.
TEST(RoutineListing, AllNamesOfALongFileCanBeRead) {
  ListingRig rig;
  rig.list(subs(500), 40);
  const std::string more = " \xFE Press any key for more names \xFE";
  std::vector<std::string> seen;
  int pages = 0;
  for (const Screen& s : rig.display.flushed) {
    const std::string prompt = rowText(s, 23, 18, static_cast<int>(more.size()));
    const bool isMore = prompt == more;
    const bool isLast = rowText(s, 23, 18, 41) == kClosing;
    if (!isMore && !isLast) continue;
    ++pages;
    if (isMore) {
      EXPECT_EQ(foregroundAt(s, 23, 19), 12);
    }
    std::set<int> onPage;
    for (int row = 1; row <= 25; ++row) {
      const std::string text = rowText(s, row);
      for (std::size_t at = text.find("SUB: E"); at != std::string::npos;
           at = text.find("SUB: E", at + 1))
        onPage.insert(std::stoi(text.substr(at + 6)));
    }
    for (int n : onPage)
      if (seen.empty() || n > std::stoi(seen.back())) seen.push_back(std::to_string(n));
  }
  EXPECT_EQ(pages, 10);
  ASSERT_EQ(seen.size(), 500u);
  EXPECT_EQ(seen.back(), "500");
}

TEST(RoutineListing, TurningAPageClearsRows14To25) {
  ListingRig rig;
  rig.list(subs(56), 2);
  const Screen& s = rig.screen();
  for (int row : {14, 16, 17, 18, 19, 20, 21, 22, 24, 25})
    EXPECT_EQ(trimmedRow(s, row), "") << row;
  EXPECT_EQ(trimmedRow(s, 15), " SUB: E56");
  EXPECT_EQ(foregroundAt(s, 15, 2), 10);
}

}  // namespace
}  // namespace kestrin::testing
