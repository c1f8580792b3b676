// The program's frame in a real terminal: the title's texts, places and
// colours, the farewell band and the final screen, the exit status, and
// the terminal given back as it was after every kind of end.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

// A terminal the program may be started in.
struct TerminalKind {
  const char* name;
  const char* term;
  int rows;
  int colours;      // 256, 16, 8; 0: monochrome (NO_COLOR)
};

std::string describe(const ::testing::TestParamInfo<TerminalKind>& info) {
  return info.param.name;
}

void PrintTo(const TerminalKind& kind, std::ostream* out) {
  *out << kind.term << " " << kind.rows << " rows" << (kind.colours == 0 ? ", NO_COLOR" : "");
}

const std::vector<TerminalKind> kTerminals = {
    {"Colours256", "xterm-256color", 25, 256},
    {"Colours16", "xterm-16color", 25, 16},
    {"Colours8", "xterm", 25, 8},
    {"Monochrome", "xterm-256color", 25, 0},
};

SessionOptions optionsFor(const TerminalKind& kind, std::vector<std::string> args = {}) {
  SessionOptions options;
  options.term = kind.term;
  options.rows = kind.rows;
  options.args = std::move(args);
  if (kind.colours == 0) options.env["NO_COLOR"] = "1";
  return options;
}

// The PC foreground of a cell as the terminal kind shows it: on 8 colours
// a bright colour is its base colour drawn bold.
int foreground(const PtySession& s, const TerminalKind& kind, int row, int col) {
  const CellView c = s.cell(row, col);
  return kind.colours == 8 ? c.fgPcBoldBright() : c.fgPc();
}

constexpr int kBlue = 1;
constexpr int kLightGrey = 7;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;

std::string repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// The prompt of the main menu: the program waits for typing there.
constexpr std::string_view kPrompt = "Enter Basic Program File Name to Print Subs & Functions: ";

bool atMenu(const PtySession& s) { return s.text(21, 4, 57) == kPrompt; }

// Checks the title's twelve rows with title row 1 on screen row
// `firstRow` (0 once the farewell has scrolled the window up by one).
void expectTitle(const PtySession& s, const TerminalKind& kind, int firstRow) {
  SCOPED_TRACE("title from screen row " + std::to_string(firstRow) + "\n" + s.screenDump());
  const bool colour = kind.colours != 0;
  const auto rowOf = [&](int titleRow) { return firstRow + titleRow - 1; };
  const auto visible = [&](int titleRow) { return rowOf(titleRow) >= 1; };

  const auto expectColour = [&](int titleRow, int from, int to, int fg) {
    for (int c = from; c <= to; ++c) {
      if (s.cell(rowOf(titleRow), c).glyph == " ") continue;
      if (colour) {
        EXPECT_EQ(foreground(s, kind, rowOf(titleRow), c), fg)
            << "row " << rowOf(titleRow) << " col " << c;
      } else {
        const CellView cell = s.cell(rowOf(titleRow), c);
        EXPECT_TRUE(cell.fgPc() == -1 || cell.fgPc() == kLightGrey)
            << "row " << rowOf(titleRow) << " col " << c << ": " << cell.fgPc();
      }
    }
  };

  // The bars: rows 1, 2, 11 and 12.
  for (int titleRow : {1, 2, 11, 12}) {
    if (!visible(titleRow)) continue;
    const bool top = titleRow == 1 || titleRow == 11;
    EXPECT_EQ(s.rowText(rowOf(titleRow)), repeat(top ? "┌┐" : "└┘", 39));
    expectColour(titleRow, 1, 78, kLightCyan);
  }

  // The banner, art rows 1 to 8 on title rows 3 to 10.
  const std::string artGlyphs[] = {" ", "▒", "█", "▄", "▀"};
  const auto isArt = [&](const std::string& g) {
    for (const auto& a : artGlyphs) {
      if (g == a) return true;
    }
    return false;
  };
  struct ArtRow {
    int length;
    int firstColumn;  // where the art begins
  };
  const ArtRow art[8] = {{47, 2}, {47, 3}, {64, 3}, {64, 3}, {64, 3}, {64, 3}, {64, 2}, {64, 3}};
  for (int a = 0; a < 8; ++a) {
    const int titleRow = a + 3;
    if (!visible(titleRow)) continue;
    const int row = rowOf(titleRow);
    for (int c = 1; c <= art[a].length; ++c) {
      if (a == 0 && c >= 14 && c <= 38) continue;  // the maker's line
      const std::string g = s.cell(row, c).glyph;
      EXPECT_TRUE(isArt(g)) << "art row " << a + 1 << " col " << c << ": " << g;
      if (a == 7) {
        EXPECT_TRUE(g == " " || g == "▀") << "shadow row col " << c << ": " << g;
      }
      if (c < art[a].firstColumn || (a < 2 && c >= 13 && c <= 38)) {
        EXPECT_EQ(g, " ") << "art row " << a + 1 << " col " << c;
      }
    }
    EXPECT_NE(s.cell(row, art[a].firstColumn).glyph, " ") << "art row " << a + 1;
    EXPECT_NE(s.cell(row, art[a].length).glyph, " ") << "art row " << a + 1;
    if (a == 0) {
      expectColour(titleRow, 1, 13, kLightGreen);
      expectColour(titleRow, 39, art[a].length, kLightGreen);
    } else {
      expectColour(titleRow, 1, art[a].length, kLightGreen);
    }
  }
  if (visible(3)) {
    EXPECT_EQ(s.text(rowOf(3), 14, 25), "Caldmere Software Systems");
    EXPECT_EQ(s.text(rowOf(3), 48, 1), " ");
    EXPECT_EQ(s.text(rowOf(3), 49, 27), "Basic Source Code Extractor");
    EXPECT_EQ(s.text(rowOf(3), 76, 5), "     ");
    expectColour(3, 14, 38, kLightBlue);
    expectColour(3, 49, 75, kLightBlue);
  }
  for (int titleRow : {4, 5, 6, 7, 8, 9}) {
    if (visible(titleRow)) {
      const int length = titleRow == 4 ? 47 : 64;
      EXPECT_EQ(s.text(rowOf(titleRow), length + 1, 80 - length), repeat(" ", 80 - length))
          << "title row " << titleRow;
    }
  }
  if (visible(10)) {
    EXPECT_EQ(s.text(rowOf(10), 65, 16), "  Version 3     ");
    expectColour(10, 65, 75, kLightGreen);
  }

  // A colour display has the blue background behind every cell of the
  // title.
  if (colour) {
    for (int titleRow = 1; titleRow <= 12; ++titleRow) {
      if (!visible(titleRow)) continue;
      for (int c = 1; c <= 80; ++c) {
        ASSERT_EQ(s.cell(rowOf(titleRow), c).bgPc(), kBlue)
            << "row " << rowOf(titleRow) << " col " << c;
      }
    }
  }
}

// Checks the screen the farewell leaves, after the title moved up a row.
void expectFarewell(const PtySession& s, const TerminalKind& kind) {
  SCOPED_TRACE("farewell\n" + s.screenDump());
  expectTitle(s, kind, 0);
  const bool colour = kind.colours != 0;
  const std::string thanks = " ■ Thank you for using KESTRIN! ■ ";
  for (int row = 12; row <= std::min(24, s.rows()); ++row) {
    const std::string expected =
        row == 18 ? std::string(19, ' ') + " ■ Thank you for using KESTRIN! ■" : std::string();
    EXPECT_EQ(s.rowText(row), expected) << "row " << row;
  }
  EXPECT_EQ(s.text(18, 20, 34), thanks);
  if (colour) {
    for (int row : {17, 18, 19}) {
      for (int c = 20; c <= 53; ++c) {
        ASSERT_EQ(s.cell(row, c).bgPc(), kLightGrey) << "band row " << row << " col " << c;
      }
    }
    for (int c = 21; c <= 52; ++c) {
      if (s.cell(18, c).glyph == " ") continue;
      EXPECT_EQ(foreground(s, kind, 18, c), kLightBlue) << "thank-you col " << c;
    }
    // Outside the band the lower screen keeps the blue of the last
    // colours in force; rows 23 and 24 were blanked in 7 on 0.
    EXPECT_EQ(s.cell(18, 19).bgPc(), kBlue);
    EXPECT_EQ(s.cell(18, 54).bgPc(), kBlue);
    for (int row : {23, 24}) {
      if (row > s.rows()) continue;
      for (int c = 1; c <= 80; ++c) {
        const int bg = s.cell(row, c).bgPc();
        ASSERT_TRUE(bg == 0 || bg == -1) << "row " << row << " col " << c << ": " << bg;
      }
    }
  }
  EXPECT_EQ(s.cursorRow(), 23);
  EXPECT_EQ(s.cursorCol(), 1);
  EXPECT_TRUE(s.cursorVisible());
}

// The terminal as the program found it: modes, cursor, main screen, keys.
void expectTerminalRestored(PtySession& s) {
  SCOPED_TRACE(s.screenDump());
  EXPECT_TRUE(sameModes(s.currentModes(), s.initialModes()))
      << "now:    " << describeModes(s.currentModes()) << "\n"
      << "before: " << describeModes(s.initialModes());
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_FALSE(s.altScreen());
  EXPECT_EQ(s.keyModes(), KeyModes{});
}

class FrameTest : public ::testing::TestWithParam<TerminalKind> {};

TEST_P(FrameTest, TitleAtTheMenu) {
  const TerminalKind& kind = GetParam();
  PtySession s(optionsFor(kind));
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  s.settle();
  expectTitle(s, kind, 1);
  if (kind.rows == 25 && kind.colours != 0) {
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(s.cell(25, c).bgPc(), kBlue) << "row 25 col " << c;
  }
}

TEST_P(FrameTest, QuitAtTheMenuSaysFarewell) {
  const TerminalKind& kind = GetParam();
  PtySession s(optionsFor(kind));
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  expectFarewell(s, kind);
  expectTerminalRestored(s);
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameTest, ::testing::ValuesIn(kTerminals), describe);

TEST(FrameEndTest, ACommandLineRunEndsWithTheFarewell) {
  const TerminalKind kind = kTerminals[0];
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  SessionOptions options = optionsFor(kind, {"demo"});
  options.dir = dir.path();
  PtySession s(options);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  expectFarewell(s, kind);
  expectTerminalRestored(s);
}

// How a signal at the menu ends the program: by that signal, with the
// terminal given back first.
class EndBySignalTest : public ::testing::TestWithParam<int> {};

TEST_P(EndBySignalTest, RestoresTheTerminalAndEndsBySignal) {
  const int sig = GetParam();
  PtySession s(optionsFor(kTerminals[0]));
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  s.settle();
  s.sendSignal(sig);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_FALSE(end->exited) << "exit status " << end->status;
  EXPECT_EQ(end->signal, sig);
  expectTerminalRestored(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndBySignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace kestrin::e2e
