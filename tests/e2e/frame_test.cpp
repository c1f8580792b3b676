// The program's frame in a real terminal: the title's texts, places and
// colours, the farewell band and the final screen, the exit status, and
// the terminal given back as it was after every kind of end.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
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
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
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

// The program ends by `sig`, with the terminal given back first.
void expectEndedBySignal(PtySession& s, int sig) {
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_FALSE(end->exited) << "exit status " << end->status;
  EXPECT_EQ(end->signal, sig);
  expectTerminalRestored(s);
}

// How a signal at the menu ends the program: by that signal, with the
// terminal given back first.
class EndBySignalTest : public ::testing::TestWithParam<int> {};

TEST_P(EndBySignalTest, RestoresTheTerminalAndEndsBySignal) {
  const int sig = GetParam();
  SessionOptions options = optionsFor(kTerminals[0]);
  if (sig == SIGSEGV) {
    // A sanitized build's AddressSanitizer would take the crash over from
    // Kestrin's handler and report it (as it should, see crash_restore's
    // tests): here the crash is Kestrin's own, as in a build without it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":handle_segv=0";
  }
  PtySession s(options);
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.sendSignal(sig);
  expectEndedBySignal(s, sig);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndBySignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// A source of many short routines.  With a sound recording the two clicks
// of each routine take their real time, with its routine file open: an
// extraction that lasts seconds and has a routine file open nearly all
// the while.
std::string manyRoutines(int count) {
  std::string source;
  for (int i = 0; i < count; ++i)
    source += "SUB R" + std::to_string(i) + "\r\n  PRINT " + std::to_string(i) + "\r\nEND SUB\r\n";
  return source;
}

// What the program said on standard error after giving the terminal back
// (the pseudo-terminal is its standard error too): the screen's rows that
// begin with "kestrin: ".
std::vector<std::string> lastWords(const PtySession& s) {
  std::vector<std::string> words;
  for (int row = 1; row <= s.rows(); ++row) {
    const std::string text = s.rowText(row);
    if (text.rfind("kestrin: ", 0) == 0) words.push_back(text);
  }
  return words;
}

// Whether the program has a routine file open (a .bas file besides
// `source`), as /proc tells it.
bool routineFileOpen(pid_t pid, const std::string& source) {
  std::error_code error;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), error);
    if (!error && target.extension() == ".bas" && target.filename() != source) return true;
  }
  return false;
}

// Every signal whose default action ends a process, sent while an
// extraction writes a routine file: the files are stored, the recording
// written, the terminal given back, and the process ends by that signal.
class EndDuringExtractionTest : public ::testing::TestWithParam<int> {};

TEST_P(EndDuringExtractionTest, StoresTheFilesRestoresTheTerminalAndEndsBySignal) {
  const int sig = GetParam();
  // The signal is sent while /proc shows a routine file open; the program
  // may still finish that file before the signal takes it, and then no
  // file is incomplete.  Such a run is checked too, and another one made,
  // until one ends with a file cut off.
  constexpr int kAttempts = 5;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ScratchDirectory dir;
    dir.write("big.bas", manyRoutines(3000));
    SessionOptions options = optionsFor(kTerminals[0], {"big"});
    options.dir = dir.path();
    options.env["KESTRIN_WAV"] = (dir.path() / "sound.wav").string();
    PtySession s(options);
    // Some routines in: the progress row has its first dots.
    ASSERT_TRUE(s.waitForText(18, 1, "Processing big.bas ...")) << s.screenDump();
    ASSERT_TRUE(s.waitUntil([&] { return routineFileOpen(s.pid(), "big.bas"); }))
        << s.screenDump();
    s.sendSignal(sig);
    expectEndedBySignal(s, sig);
    if (::testing::Test::HasFatalFailure()) return;

    // The routine file open when the signal came is named, and stored
    // with what was written of it: its header line at least, whole lines
    // only.
    const std::vector<std::string> words = lastWords(s);
    ASSERT_LE(words.size(), 1u) << s.screenDump();
    std::string open;
    if (words.size() == 1) {
      const std::string prefix = "kestrin: ";
      const std::size_t nameEnd = words[0].find(" is incomplete");
      ASSERT_NE(nameEnd, std::string::npos) << words[0];
      open = words[0].substr(prefix.size(), nameEnd - prefix.size());
      ASSERT_TRUE(dir.exists(open)) << open;
      const std::string stored = dir.read(open);
      EXPECT_EQ(stored.rfind("'> SUB R", 0), 0u) << stored;
      EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
    }
    // Every other routine file is whole, and the recording is written.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name == "big.bas" || name == "sound.wav" || name == open) continue;
      EXPECT_NE(dir.read(name).find("End of Subroutine  <\r\n"), std::string::npos) << name;
    }
    EXPECT_GT(std::filesystem::file_size(dir.path() / "sound.wav"), 44u);
    if (!open.empty()) return;
  }
  ADD_FAILURE() << "in " << kAttempts << " runs the signal never cut a routine file off";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndDuringExtractionTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
                                           SIGUSR2, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
                                           SIGRTMIN, SIGRTMAX),
                         [](const ::testing::TestParamInfo<int>& info) {
                           if (info.param >= SIGRTMIN) return "RT" + std::to_string(info.param - SIGRTMIN);
                           return std::string(sigabbrev_np(info.param));
                         });

// A window smaller than 80 x 24 says so instead of showing a part of the
// screen; keys typed meanwhile are kept, and the whole screen comes back
// once the window is large enough.
TEST(SmallWindowTest, SaysTheSizeItNeedsThenDrawsTheWholeScreen) {
  SessionOptions options = optionsFor(kTerminals[0]);
  options.rows = 20;
  options.cols = 60;
  PtySession s(options);
  ASSERT_TRUE(s.waitForText(1, 1, "Kestrin needs a window of 80 x 24; this one is 60 x 20"))
      << s.screenDump();
  s.resize(25, 80);
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  expectTitle(s, kTerminals[0], 1);

  // Made smaller at the menu, and a key typed meanwhile.
  s.resize(23, 80);
  ASSERT_TRUE(s.waitForText(1, 1, "Kestrin needs a window of 80 x 24; this one is 80 x 23"))
      << s.screenDump();
  s.send("Q");
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  s.resize(25, 80);
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s) && s.text(21, 61, 1) == "Q"; })) << s.screenDump();
  expectTitle(s, kTerminals[0], 1);
  s.send("\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
  expectFarewell(s, kTerminals[0]);
}

// In a window of 80 x 24, the size most terminals open with, the screen
// shows from its second row: the window's row r is the screen's r + 1.
// Everything works as at 80 x 25.
constexpr std::string_view kBackToMenu = "■ Press any key to return to Main Menu ■";

bool atMenuIn24Rows(const PtySession& s) {
  return s.text(20, 4, 57) == kPrompt && s.text(20, 61, 20) == std::string(20, ' ');
}

// Back at the menu, Q ends the program with status 0.
void quitFromTheMenuIn24Rows(PtySession& s) {
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenuIn24Rows(s); })) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
}

TEST(Window24Test, AWholeRunAt80x24) {
  ScratchDirectory dir;
  for (const char* name : {"demo.bas", "sorting.bas", "strings.bas"}) dir.copyDemo(name);
  SessionOptions options = optionsFor(kTerminals[0]);
  options.rows = 24;
  options.dir = dir.path();
  PtySession s(options);
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenuIn24Rows(s); })) << s.screenDump();
  expectTitle(s, kTerminals[0], 0);  // title row 1 is left out
  EXPECT_EQ(s.screenDump().find("needs a window"), std::string::npos);
  EXPECT_EQ(s.cursorRow(), 20);
  EXPECT_EQ(s.cursorCol(), 61);
  EXPECT_TRUE(s.cursorVisible());

  // The directory listing.
  s.send("\r");
  ASSERT_TRUE(s.waitForText(22, 18, kBackToMenu)) << s.screenDump();
  EXPECT_EQ(s.rowText(13), " Gathering information from current directory...");
  EXPECT_EQ(s.rowText(15), "demo.bas       sorting.bas    strings.bas");
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  s.send("x");
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenuIn24Rows(s); })) << s.screenDump();

  // An extraction, its summary, and the menu again.
  s.send("demo\r");
  ASSERT_TRUE(s.waitForText(17, 30, "* COMPLETED!! *")) << s.screenDump();
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenuIn24Rows(s); })) << s.screenDump();
  for (const char* name : {"ShowMenu.bas", "PrintRep.bas", "Balance#.bas", "Max%.bas"})
    EXPECT_TRUE(dir.exists(name)) << name;

  // The routine grid.
  s.send("L\r");
  ASSERT_TRUE(s.waitForText(16, 1, " or [ENTER] to list files: ")) << s.screenDump();
  s.send("demo\r");
  ASSERT_TRUE(s.waitForText(22, 19, kBackToMenu)) << s.screenDump();
  EXPECT_EQ(s.rowText(12), " Processing demo.bas to display subs and functions names...");
  EXPECT_EQ(s.text(14, 2, 13), "SUB: ShowMenu");
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  s.send(" ");

  // The quit: the farewell band one row up, the shell below it.
  quitFromTheMenuIn24Rows(s);
  EXPECT_EQ(s.text(17, 20, 34), " ■ Thank you for using KESTRIN! ■ ") << s.screenDump();
  EXPECT_EQ(s.cursorRow(), 22);
  EXPECT_EQ(s.cursorCol(), 1);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(sameModes(s.currentModes(), s.initialModes()));
}

// A resize from 80 x 24 to 80 x 25 and back redraws at once: the whole
// screen at 25 rows, rows 2 to 25 at 24, the typed answer kept.
TEST(Window24Test, AResizeBetween24And25RowsRedrawsAtOnce) {
  SessionOptions options = optionsFor(kTerminals[0]);
  options.rows = 24;
  PtySession s(options);
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenuIn24Rows(s); })) << s.screenDump();
  s.send("de");
  ASSERT_TRUE(s.waitForText(20, 61, "de")) << s.screenDump();

  s.resize(25, 80);
  ASSERT_TRUE(s.waitUntil([&] { return s.text(21, 4, 57) == kPrompt && s.text(21, 61, 2) == "de"; }))
      << s.screenDump();
  expectTitle(s, kTerminals[0], 1);
  EXPECT_EQ(s.rowText(20), "");
  EXPECT_EQ(s.cursorRow(), 21);
  EXPECT_EQ(s.cursorCol(), 63);

  s.resize(24, 80);
  ASSERT_TRUE(s.waitUntil([&] { return s.text(20, 4, 57) == kPrompt && s.text(20, 61, 2) == "de"; }))
      << s.screenDump();
  expectTitle(s, kTerminals[0], 0);
  EXPECT_EQ(s.rowText(21), "");
  EXPECT_EQ(s.cursorRow(), 20);
  EXPECT_EQ(s.cursorCol(), 63);

  s.send("mo\r");  // the answer goes on where it stood
  ASSERT_TRUE(s.waitForText(22, 1, "  Error: demo.bas does not exist in this directory")) << s.screenDump();
  quitFromTheMenuIn24Rows(s);
}

// A terminal description with padding: it is honoured, never shown.
TEST(PaddingTest, PaddedCapabilitiesNeverShowTheirPadding) {
  SessionOptions options;
  options.term = "vt100";
  PtySession s(options);
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
  EXPECT_FALSE(s.everShowed([](const TerminalView& v) { return v.screenDump().find("$<") != std::string::npos; }))
      << s.screenDump();
}

// Ctrl+Z, then SIGCONT straight to the process, as a parent without job
// control sends it: the screen comes back and the program goes on.
TEST(SuspendTest, SigcontBringsTheScreenBack) {
  PtySession s(optionsFor(kTerminals[0]));
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.send("\x1a");  // Ctrl+Z: SIGTSTP from the terminal
  // The terminal given back, the program stops (or, orphaned as here,
  // without a parent in its session to continue it, waits for SIGCONT).
  ASSERT_TRUE(s.waitUntil([&] { return s.stopped() || (!s.altScreen() && s.waitsForKey()); }))
      << s.screenDump();
  s.sendSignal(SIGCONT);
  // SIGTSTP and SIGCONT at once: the stop is over before it is acted on.
  s.sendSignal(SIGTSTP);
  s.sendSignal(SIGCONT);
  // The screen given back left the menu; drawn again, it waits there.
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  EXPECT_FALSE(s.stopped());
  expectTitle(s, kTerminals[0], 1);
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
  expectTerminalRestored(s);
}

// A sound recording that cannot be made is refused before anything is
// drawn; one that cannot be written at the end is said after the
// terminal is given back, and the run fails.
TEST(RecordingTest, ARecordingThatCannotBeMadeIsRefusedAtStart) {
  ScratchDirectory dir;
  SessionOptions options = optionsFor(kTerminals[0]);
  options.dir = dir.path();
  // Named from the program's own directory, so that the message holds no
  // path of the machine's (a long TMPDIR would wrap it past the row).
  options.env["KESTRIN_WAV"] = "missing/sound.wav";
  PtySession s(options);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 2);
  EXPECT_EQ(s.rowText(1), "kestrin: missing/sound.wav: No such file or directory")
      << s.screenDump();
  EXPECT_FALSE(s.everShowed([](const TerminalView& v) { return v.rowText(2).find("┌┐") != std::string::npos; }))
      << "the title was drawn";
  EXPECT_EQ(s.rowText(2), "");
  expectTerminalRestored(s);
}

TEST(RecordingTest, ARecordingThatCannotBeWrittenFailsTheRun) {
  // A file may not grow past 100 bytes: the recording's header fits, its
  // tones do not.
  SessionOptions options = optionsFor(kTerminals[0]);
  options.env["KESTRIN_WAV"] = "chime.wav";
  options.program = "/usr/bin/prlimit";
  options.args = {"--fsize=100", KESTRIN_BINARY};
  PtySession s(options);
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 1);
  EXPECT_EQ(lastWords(s), std::vector<std::string>{"kestrin: chime.wav: File too large"})
      << s.screenDump();
  expectTerminalRestored(s);
}

TEST(RecordingTest, ADeviceIsRefusedBeforeAnythingIsDrawn) {
  SessionOptions options = optionsFor(kTerminals[0]);
  options.env["KESTRIN_WAV"] = "/dev/full";
  PtySession s(options);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 2);
  EXPECT_EQ(s.rowText(1), "kestrin: /dev/full: is not a regular file") << s.screenDump();
}

// The CPU time that the program has used so far, user and system, from
// /proc (fields 14 and 15 of its stat line).
std::chrono::nanoseconds cpuTimeOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 14; ++i) fields >> field;  // state to cmajflt
  long long user = 0;
  long long system = 0;
  fields >> user >> system;
  return std::chrono::nanoseconds((user + system) * 1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

// A signal wakes the wait for a key through a pipe; once woken the wait
// empties the pipe, or it would be woken again at once, for ever: the
// program would spin at the menu.  After a resize (SIGWINCH), the
// program waiting at the menu uses next to no CPU time.
TEST(SignalWakeTest, TheWaitAfterAResizeIsIdle) {
  PtySession s(optionsFor(kTerminals[0]));
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.resize(30, 100);
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();  // the screen drawn again
  ASSERT_TRUE(atMenu(s)) << s.screenDump();
  const auto usedBefore = cpuTimeOf(s.pid());
  const auto start = std::chrono::steady_clock::now();
  s.settle(std::chrono::milliseconds(600));
  const auto waited = std::chrono::steady_clock::now() - start;
  const auto used = cpuTimeOf(s.pid()) - usedBefore;
  EXPECT_LT(used, waited / 4) << "CPU time " << used.count() << " ns in a wait of "
                              << std::chrono::nanoseconds(waited).count() << " ns";
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
}

}  // namespace
}  // namespace kestrin::e2e
