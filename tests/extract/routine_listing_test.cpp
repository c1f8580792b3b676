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
      {"SUB FUNCKEY", "SUB: FUNCKEY"},
      {"SUB ", "SUB:"},
      {"SUB", "SUB:"},
      {"SUB  Pad", "SUB: Pad"},
      {"SUB\tTabbed", "SUB: Tabbed"},
      {"  SUB Indented", "SUB: Indented"},
      {"sub lower", "SUB: lower"},
      {"function lower", "FNCT: lower"},
      {"  Private Sub Helper ()", "SUB: Helper"},
      {"STATIC FUNCTION Counter% ()", "FNCT: Counter%"},
      {"FUNCKEY=1", nullptr},
      {"FUNCTIONS = FUNCTIONS + 1", nullptr},
      {"SUBTOTAL = 0", nullptr},
      {"END SUB", nullptr},
      {"DECLARE SUB Beep ()", nullptr},
      // Each kind with its tag; the name as the extraction takes it.
      {"Constructor Stack (n As Integer)", "CTOR: Stack"},
      {"Destructor Stack ()", "DTOR: Stack"},
      {"Operator + (a As T, b As T) As T", "OPER: +"},
      {"Property Get Name () As String", "PROP: Name"},
      {"DEF FNFact# (X)", "DEF: FNFact#"},
      {"Public Static Sub S ()", "SUB: S"},
      {"3 SUB CompNames", "SUB: CompName"},
      {"Operator AS INTEGER", nullptr},
      {"Property$ = \"x\"", nullptr},
      {"Function = 5", nullptr},
      {"DEF FNTwice (a) = a * 2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ListingRig rig;
    rig.list(std::string(c.line) + "\r\n");
    EXPECT_EQ(trimmedRow(rig.screen(), 15), c.entry ? std::string(" ") + c.entry : "");
  }
}

// The lines of a library block declare routines that the extraction
// does not take: they are not listed either.
TEST(RoutineListing, LibraryBlocksGiveNoEntries) {
  ListingRig rig;
  rig.list("DECLARE DYNAMIC LIBRARY \"user32\"\r\n  FUNCTION GetTick& ()\r\n"
           "END DECLARE\r\nSub Real\r\nEnd Sub\r\n");
  EXPECT_EQ(trimmedRow(rig.screen(), 15), " SUB: Real");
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

// A UTF-16 source's names, eight characters each, in code page 437's
// glyphs as far as it has them ("?" where it has none: the euro sign).
TEST(RoutineListing, AUtf16SourcesNamesInCodePage437) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    const std::u16string text = u"SUB Gr\u00F6\u00DFenverh\u00E4ltnis\r\nFUNCTION \u00C4rger\u20ACx%\r\n";
    std::string source = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      source += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    ListingRig rig;
    rig.list(source);
    EXPECT_EQ(rowText(rig.screen(), 15, 2, 13), "SUB: Gr\x94\xE1" "enve");
    EXPECT_EQ(rowText(rig.screen(), 15, 17, 14), "FNCT: \x8Erger?x%");
  }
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
    int row, col;    // where the last entry stands at the end
    int closingRow;  // 24 when the last page reaches row 23
  } cases[] = {
      {6, 16, 2, 23},    // the sixth starts the second row
      {10, 16, 62, 23},  // the tenth ends it
      {40, 22, 62, 23},
      {41, 23, 2, 24},
      {45, 23, 62, 24},
      {46, 15, 2, 23},  // the second page
      {56, 17, 2, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    ListingRig rig;
    rig.list(subs(c.entries), 2);
    const std::string entry = "SUB: E" + std::to_string(c.entries);
    EXPECT_EQ(rowText(rig.screen(), c.row, c.col, static_cast<int>(entry.size())),
              entry);
    EXPECT_EQ(rowText(rig.screen(), c.closingRow, 18, 41), kClosing);
  }
}

TEST(RoutineListing, FortyFiveEntriesFitOnePageAndNothingScrolls) {
  ListingRig rig;
  rig.list(subs(45));
  // One wait only, for the closing line: every entry is on that screen.
  EXPECT_EQ(rig.keyboard.starvedWaits(), 0);
  ASSERT_EQ(rig.display.flushed.size(), 1u);
  const Screen& last = rig.screen();
  EXPECT_EQ(trimmedRow(last, 13), " Processing list.bas to display subs and functions names...");
  EXPECT_EQ(rowText(last, 15, 2, 7), "SUB: E1");
  EXPECT_EQ(rowText(last, 23, 62, 8), "SUB: E45");
  EXPECT_EQ(rowText(last, 24, 18, 41), kClosing);
  EXPECT_EQ(trimmedRow(last, 25), "");
}

// What a long file's pages show: each the names it holds, every name on
// exactly one page and in order, none hidden by the prompt or the
// closing line, and the screen above the grid as it was.
struct PagedCase {
  int entries;
  int pages;
};

class RoutineListingPages : public ::testing::TestWithParam<PagedCase> {};

TEST_P(RoutineListingPages, EachNameOnExactlyOnePage) {
  const PagedCase c = GetParam();
  ListingRig rig;
  rig.list(subs(c.entries), c.pages);
  const std::string more = " \xFE Press any key for more names \xFE";
  // The screens shown while Kestrin waited: one for each page.
  ASSERT_EQ(static_cast<int>(rig.display.flushed.size()), c.pages);
  EXPECT_EQ(rig.keyboard.starvedWaits(), 0);
  int next = 1;
  for (int page = 0; page < c.pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const Screen& s = rig.display.flushed[page];
    const bool last = page == c.pages - 1;
    const int onPage = last ? c.entries - 45 * page : 45;
    EXPECT_EQ(trimmedRow(s, 13), " Processing list.bas to display subs and functions names...");
    EXPECT_EQ(trimmedRow(s, 14), "");
    for (int k = 0; k < 45; ++k) {
      const int row = 15 + k / 5;
      const int col = 2 + 15 * (k % 5);
      const std::string entry = k < onPage ? "SUB: E" + std::to_string(next + k) : "";
      std::string shown = rowText(s, row, col, 14);
      shown.erase(shown.find_last_not_of(' ') + 1);
      if (k >= onPage && row == 23) continue;  // the closing line may stand there
      EXPECT_EQ(shown, entry) << "row " << row << " column " << col;
    }
    next += onPage;
    const std::string& prompt = last ? kClosing : more;
    const int promptRow = last && onPage <= 40 ? 23 : 24;
    EXPECT_EQ(rowText(s, promptRow, 18, static_cast<int>(prompt.size())), prompt);
    EXPECT_EQ(foregroundAt(s, promptRow, 19), 12);
    if (promptRow == 24) {
      EXPECT_EQ(trimmedRow(s, 25), "");
    }
  }
  EXPECT_EQ(next, c.entries + 1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RoutineListingPages,
                         ::testing::Values(PagedCase{1, 1}, PagedCase{40, 1}, PagedCase{41, 1},
                                           PagedCase{45, 1}, PagedCase{46, 2}, PagedCase{50, 2},
                                           PagedCase{60, 2}, PagedCase{90, 2}, PagedCase{91, 3},
                                           PagedCase{100, 3}, PagedCase{500, 12}),
                         [](const ::testing::TestParamInfo<PagedCase>& info) {
                           return std::to_string(info.param.entries) + "Entries";
                         });

TEST(RoutineListing, TurningAPageClearsTheRowsFrom15Down) {
  ListingRig rig;
  rig.list(subs(46), 2);
  const Screen& s = rig.screen();
  for (int row = 16; row <= 25; ++row) {
    if (row != 23) {
      EXPECT_EQ(trimmedRow(s, row), "") << row;
    }
  }
  EXPECT_EQ(trimmedRow(s, 23), std::string(17, ' ') + kClosing);
  EXPECT_EQ(trimmedRow(s, 15), " SUB: E46");
  EXPECT_EQ(foregroundAt(s, 15, 2), 10);
  EXPECT_EQ(trimmedRow(s, 13), " Processing list.bas to display subs and functions names...");
}

}  // namespace
}  // namespace kestrin::testing
