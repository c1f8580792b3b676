// The interactive program as a user works with it: the directory listing,
// an extraction and a routine listing from the menu, the quit, and the
// menu's messages for names it refuses, and Ctrl+C while typing.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;

constexpr std::string_view kPrompt = "Enter Basic Program File Name to Print Subs & Functions: ";
constexpr std::string_view kBackToMenu = "■ Press any key to return to Main Menu ■";

// The program with the three demo programs in its directory.
struct DemoSession {
  DemoSession() {
    for (const char* name : {"demo.bas", "sorting.bas", "strings.bas"}) dir.copyDemo(name);
    SessionOptions options;
    options.dir = dir.path();
    session.emplace(options);
  }
  ScratchDirectory dir;
  std::optional<PtySession> session;
};

bool atMenu(const PtySession& s) {
  return s.text(21, 4, 57) == kPrompt && s.text(21, 61, 20) == std::string(20, ' ');
}

// Back at the menu, Q ends the program with status 0.
void quitFromTheMenu(PtySession& s) {
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
}

// The colour of the last non-blank cell of a text placed at row, col.
// The colour of the text's last character that is no blank (a blank
// shows only its background, whatever colour it was written in).
int colourOf(const PtySession& s, int row, int col, std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return s.cell(row, col + static_cast<int>(last == std::string_view::npos ? 0 : last)).fgPc();
}

TEST(MenuTest, AUserListsExtractsListsRoutinesAndQuits) {
  DemoSession demo;
  PtySession& s = *demo.session;
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();

  // Enter alone lists the .bas files, five to a row of 15 columns.
  s.send("\r");
  ASSERT_TRUE(s.waitForText(23, 18, kBackToMenu)) << s.screenDump();
  EXPECT_EQ(s.rowText(14), " Gathering information from current directory...");
  EXPECT_EQ(colourOf(s, 14, 1, " Gathering"), kLightCyan);
  EXPECT_EQ(s.rowText(16), "demo.bas       sorting.bas    strings.bas");
  EXPECT_EQ(s.cell(16, 31).fgPc(), kYellow);
  EXPECT_EQ(s.cell(23, 18).fgPc(), kLightRed);
  EXPECT_FALSE(demo.dir.exists("dir.lst"));

  // A key brings the menu back, and is not typed into the prompt.
  s.send("x");
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  EXPECT_TRUE(atMenu(s)) << s.screenDump();

  // A name typed at the prompt is echoed in yellow and extracted; the
  // title and the menu come back.
  s.send("demo");
  ASSERT_TRUE(s.waitForText(21, 61, "demo")) << s.screenDump();
  EXPECT_EQ(s.cell(21, 61).fgPc(), kYellow);
  s.send("\r");
  ASSERT_TRUE(s.waitUntil([&] { return demo.dir.exists("Max%.bas"); })) << s.screenDump();
  // The summary first, so that the menu waited for is the one after it.
  ASSERT_TRUE(s.waitForText(18, 30, "* COMPLETED!! *")) << s.screenDump();
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  for (const char* name : {"ShowMenu.bas", "PrintRep.bas", "Balance#.bas"}) {
    EXPECT_TRUE(demo.dir.exists(name)) << name;
  }

  // L asks for a file whose routine names are shown in a grid.
  s.send("L\r");
  ASSERT_TRUE(s.waitForText(17, 1, " or [ENTER] to list files: ")) << s.screenDump();
  EXPECT_EQ(s.rowText(15), " Enter filename to list subs & functions to screen,");
  EXPECT_EQ(colourOf(s, 15, 1, " Enter"), kLightCyan);
  s.send("demo\r");
  ASSERT_TRUE(s.waitForText(23, 19, kBackToMenu)) << s.screenDump();
  EXPECT_EQ(s.rowText(13), " Processing demo.bas to display subs and functions names...");
  EXPECT_EQ(s.cell(13, 13).fgPc(), kYellow);
  struct Entry {
    int col;
    std::string text;
  };
  for (const Entry& e : {Entry{2, "SUB: ShowMenu"}, Entry{17, "SUB: PrintRep"},
                         Entry{32, "FNCT: Balance#"}, Entry{47, "FNCT: Max%"}}) {
    EXPECT_EQ(s.text(15, e.col, static_cast<int>(e.text.size())), e.text);
    EXPECT_EQ(s.cell(15, e.col).fgPc(), kLightGreen) << e.text;
    EXPECT_EQ(colourOf(s, 15, e.col, e.text), kYellow) << e.text;
  }
  // Only a key pressed while the listing waits ends it.
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  s.send(" ");
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();

  // Q: the farewell, and the shell gets its terminal back with status 0.
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(s.text(18, 20, 34), " ■ Thank you for using KESTRIN! ■ ") << s.screenDump();
  EXPECT_TRUE(sameModes(s.currentModes(), s.initialModes()));
  EXPECT_TRUE(s.cursorVisible());
}

// A directory of 60 sources: 35 names fill rows 16 to 22, a key shows
// the other 25, and a key after the closing line returns to the menu.
TEST(MenuTest, ALongDirectoryIsListedPageByPage) {
  ScratchDirectory dir;
  std::vector<std::string> names;
  for (int i = 1; i <= 60; ++i) {
    const std::string digits = std::to_string(i);
    names.push_back("prog" + std::string(2 - digits.size(), '0') + digits + ".bas");
    dir.write(names.back(), "PRINT 1\r\n");
  }
  SessionOptions options;
  options.dir = dir.path();
  PtySession s(options);
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();

  // The names shown from row 16 on, in five columns of 15.
  auto namesShown = [&] {
    std::vector<std::string> shown;
    for (int row = 16; row <= 22; ++row)
      for (int col = 1; col <= 61; col += 15) {
        std::string cell = s.text(row, col, 15);
        cell.erase(cell.find_last_not_of(' ') + 1);
        if (!cell.empty()) shown.push_back(cell);
      }
    return shown;
  };
  constexpr std::string_view kMore = "■ Press any key for more names ■";

  s.send("\r");
  ASSERT_TRUE(s.waitForText(23, 18, kMore)) << s.screenDump();
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  EXPECT_EQ(namesShown(), std::vector<std::string>(names.begin(), names.begin() + 35))
      << s.screenDump();
  EXPECT_EQ(s.cell(23, 18).fgPc(), kLightRed);
  EXPECT_EQ(s.rowText(23), std::string(17, ' ') + std::string(kMore));

  s.send("x");
  ASSERT_TRUE(s.waitForText(23, 18, kBackToMenu)) << s.screenDump();
  EXPECT_EQ(namesShown(), std::vector<std::string>(names.begin() + 35, names.end()))
      << s.screenDump();
  EXPECT_EQ(s.cell(16, 1).fgPc(), kYellow);
  EXPECT_EQ(s.rowText(21), "");

  // The key that turned the page did not end the listing; this one does,
  // and reaches no prompt.
  s.send("y");
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  EXPECT_TRUE(atMenu(s)) << s.screenDump();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator{}),
            60);
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
}

// The routine grid of a long file, read page by page: 45 entries a page
// on rows 15 to 23, the prompt below them, each page its own names only,
// and the title above never scrolled away.
class RoutineGridTest : public ::testing::TestWithParam<int> {};

// The screen cells a UTF-8 text takes: one per character.
int cellsOf(std::string_view utf8) {
  int cells = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++cells;
  return cells;
}

TEST_P(RoutineGridTest, IsReadPageByPage) {
  const int count = GetParam();
  ScratchDirectory dir;
  std::string source;
  for (int i = 1; i <= count; ++i) source += "SUB R" + std::to_string(i) + "\r\n";
  dir.write("grid.bas", source);
  SessionOptions options;
  options.dir = dir.path();
  PtySession s(options);
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.send("L\r");
  ASSERT_TRUE(s.waitForText(17, 1, " or [ENTER] to list files: ")) << s.screenDump();
  s.send("grid\r");

  constexpr std::string_view kMore = "■ Press any key for more names ■";
  const std::string topBar = [] {
    std::string bar;
    for (int i = 0; i < 39; ++i) bar += "┌┐";
    return bar;
  }();
  const int pages = (count + 44) / 45;
  for (int page = 0; page < pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const int first = 45 * page + 1;
    const int onPage = std::min(45, count - 45 * page);
    const bool last = page == pages - 1;
    const std::string_view prompt = last ? kBackToMenu : kMore;
    const int promptRow = last && onPage <= 40 ? 23 : 24;
    const std::string firstEntry = "SUB: R" + std::to_string(first);
    ASSERT_TRUE(s.waitUntil([&] {
      return s.text(15, 2, static_cast<int>(firstEntry.size())) == firstEntry &&
             s.text(promptRow, 19, cellsOf(prompt)) == prompt;
    })) << s.screenDump();
    // Only a key pressed while the page waits turns it.
    ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
    EXPECT_EQ(s.rowText(1), topBar) << s.screenDump();
    EXPECT_EQ(s.rowText(13), " Processing grid.bas to display subs and functions names...");
    std::vector<std::string> shown;
    std::vector<std::string> expected;
    // Rows 15 to 23, but for the closing line's row when it stands there.
    const int cells = promptRow == 23 ? 40 : 45;
    for (int k = 0; k < cells; ++k) {
      std::string cell = s.text(15 + k / 5, 2 + 15 * (k % 5), 14);
      cell.erase(cell.find_last_not_of(' ') + 1);
      if (!cell.empty()) shown.push_back(cell);
      if (k < onPage) expected.push_back("SUB: R" + std::to_string(first + k));
    }
    EXPECT_EQ(shown, expected) << s.screenDump();
    EXPECT_EQ(s.rowText(25), "");
    s.send(" ");
  }
  quitFromTheMenu(s);
}

INSTANTIATE_TEST_SUITE_P(Routines, RoutineGridTest, ::testing::Values(45, 50, 60, 100),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Routines";
                         });

// A directory that may be entered but not read, listed by a user who may
// not read it (root may read any: the program then runs as "nobody", from
// a copy that nobody can reach): the listing says so, with the system's
// reason, and a key brings the menu back.
TEST(MenuTest, AnUnreadableDirectorySaysWhy) {
  ScratchDirectory scratch;
  std::filesystem::permissions(scratch.path(), std::filesystem::perms(0755));
  const std::filesystem::path locked = scratch.path() / "locked";
  std::filesystem::create_directory(locked);
  std::ofstream(locked / "demo.bas") << "SUB A\r\nEND SUB\r\n";
  SessionOptions options;
  options.dir = locked;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "without a user nobody: root would read the directory by right";
    options.user = std::make_pair(nobody->pw_uid, nobody->pw_gid);
    options.program = (scratch.path() / "kestrin").string();
    std::filesystem::copy_file(KESTRIN_BINARY, options.program);
    // The terminal form's program beside it, where kestrin finds it.
    std::filesystem::copy_file(std::filesystem::path(KESTRIN_BINARY).parent_path() / "kestrin-terminal",
                               scratch.path() / "kestrin-terminal");
    ASSERT_EQ(chown(locked.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  // Write and enter, not read; readable again for the clean-up, however
  // the test ends.
  std::filesystem::permissions(locked, std::filesystem::perms(0300));
  const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> unlock(
      &locked, [](const std::filesystem::path* dir) {
        std::error_code ignored;
        std::filesystem::permissions(*dir, std::filesystem::perms(0700), ignored);
      });
  PtySession s(options);
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.send("\r");
  ASSERT_TRUE(s.waitForText(23, 18, kBackToMenu)) << s.screenDump();
  EXPECT_EQ(s.rowText(16), " This directory cannot be read: Permission denied") << s.screenDump();
  EXPECT_EQ(s.cell(16, 2).fgPc(), kLightRed);
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  s.send("x");
  quitFromTheMenu(s);
}

// An answer at the menu's prompt that the menu refuses.
struct RefusedAnswer {
  const char* what;
  const char* typed;
  int row;
  int col;
  std::string message;
  int colour;
  bool ends;  // the program ends (status 1); else the menu comes back
};

void PrintTo(const RefusedAnswer& c, std::ostream* out) { *out << c.what; }

class RefusedAnswerTest : public ::testing::TestWithParam<RefusedAnswer> {};

TEST_P(RefusedAnswerTest, ShowsItsMessage) {
  const RefusedAnswer& c = GetParam();
  DemoSession demo;
  PtySession& s = *demo.session;
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.send(std::string(c.typed) + "\r");
  ASSERT_TRUE(s.waitForText(c.row, c.col, c.message)) << s.screenDump();
  EXPECT_EQ(colourOf(s, c.row, c.col, c.message), c.colour);
  if (c.ends) {
    const auto end = s.waitForExit();
    ASSERT_TRUE(end.has_value()) << s.screenDump();
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->status, 1);
    // The last words said below it may scroll the farewell up a row or two.
    bool farewell = false;
    for (int row = 16; row <= 18; ++row)
      farewell = farewell || s.text(row, 20, 34) == " ■ Thank you for using KESTRIN! ■ ";
    EXPECT_TRUE(farewell) << s.screenDump();
  } else {
    // After the pause the title and the menu come back, ready for a name.
    const int length = static_cast<int>(c.message.size());
    ASSERT_TRUE(s.waitUntil([&] { return atMenu(s) && s.text(c.row, c.col, length) != c.message; }))
        << s.screenDump();
    s.send("Q\r");
    const auto end = s.waitForExit();
    ASSERT_TRUE(end.has_value()) << s.screenDump();
    EXPECT_EQ(end->status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Menu, RefusedAnswerTest,
    ::testing::Values(
        RefusedAnswer{"MissingFile", "nosuch", 23, 1,
                      "  Error: nosuch.bas does not exist in this directory", kLightRed, false},
        RefusedAnswer{"BlankInTheName", "my prog", 23, 1, " Error: Wrong or no filename given ",
                      kYellow, false},
        RefusedAnswer{"DriveLetter", "c:demo", 18, 2, "Error Located: Bad File Name", kYellow,
                      false},
        RefusedAnswer{"NineCharactersWithoutBas", "abcdefghi", 18, 2,
                      "Error Located: Unacceptable filename: Read documentation", kYellow, true}),
    [](const ::testing::TestParamInfo<RefusedAnswer>& info) { return info.param.what; });

// The keys without a character that the line editor has no use for, as
// a terminal sends them: each beeps once and leaves the typed answer and
// the cursor as they were.  The function keys are ignored without a beep.
TEST(MenuTest, SilentKeysBeepAtThePrompt) {
  struct SilentKey {
    const char* what;
    VTermKey key;
    VTermModifier mod;
    int beeps;
  };
  const SilentKey keys[] = {
      {"Up", VTERM_KEY_UP, VTERM_MOD_NONE, 1},
      {"Down", VTERM_KEY_DOWN, VTERM_MOD_NONE, 1},
      {"PageUp", VTERM_KEY_PAGEUP, VTERM_MOD_NONE, 1},
      {"PageDown", VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE, 1},
      {"Ctrl+Up", VTERM_KEY_UP, VTERM_MOD_CTRL, 1},
      {"Ctrl+Down", VTERM_KEY_DOWN, VTERM_MOD_CTRL, 1},
      {"Ctrl+PageUp", VTERM_KEY_PAGEUP, VTERM_MOD_CTRL, 1},
      {"Ctrl+PageDown", VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL, 1},
      {"Alt+Up", VTERM_KEY_UP, VTERM_MOD_ALT, 1},
      {"Alt+Down", VTERM_KEY_DOWN, VTERM_MOD_ALT, 1},
      {"Ctrl+Delete", VTERM_KEY_DEL, VTERM_MOD_CTRL, 1},
      {"Ctrl+Insert", VTERM_KEY_INS, VTERM_MOD_CTRL, 1},
      {"Alt+Home", VTERM_KEY_HOME, VTERM_MOD_ALT, 1},
      {"Shift+F1", static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)), VTERM_MOD_SHIFT, 1},
      {"F1", static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)), VTERM_MOD_NONE, 0},
      {"F12", static_cast<VTermKey>(VTERM_KEY_FUNCTION(12)), VTERM_MOD_NONE, 0},
  };
  DemoSession demo;
  PtySession& s = *demo.session;
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.send("ab");
  ASSERT_TRUE(s.waitForText(21, 61, "ab")) << s.screenDump();
  ASSERT_TRUE(s.waitUntil([&] { return s.cursorCol() == 63; })) << s.screenDump();
  for (const SilentKey& k : keys) {
    SCOPED_TRACE(k.what);
    const int before = s.bells();
    s.sendKey(k.key, k.mod);
    // A marker behind the key shows when the key has been handled.
    s.send("c");
    ASSERT_TRUE(s.waitForText(21, 61, "abc")) << s.screenDump();
    EXPECT_EQ(s.bells() - before, k.beeps);
    EXPECT_EQ(s.text(21, 61, 4), "abc ");
    s.send("\b");  // Backspace takes the marker away again
    ASSERT_TRUE(s.waitUntil([&] { return s.text(21, 61, 3) == "ab " && s.cursorCol() == 63; }))
        << s.screenDump();
  }
  s.send("\x1b");  // a lone Esc erases the answer
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
}

TEST(MenuTest, CtrlCWhileTypingEndsAfterAKey) {
  DemoSession demo;
  PtySession& s = *demo.session;
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.send("de");
  ASSERT_TRUE(s.waitForText(21, 61, "de")) << s.screenDump();
  s.send("\x03");
  ASSERT_TRUE(s.waitForText(21, 63, "*Break*")) << s.screenDump();
  ASSERT_TRUE(s.waitForText(22, 1, "Hit any key to return to system")) << s.screenDump();
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  s.send("x");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 130);
  EXPECT_TRUE(sameModes(s.currentModes(), s.initialModes()));
  EXPECT_TRUE(s.cursorVisible());
  // The shell's prompt comes on a fresh row, not behind the message.
  EXPECT_EQ(s.cursorRow(), 23);
  EXPECT_EQ(s.cursorCol(), 1);
  EXPECT_EQ(s.keyModes(), KeyModes{});
}

}  // namespace
}  // namespace kestrin::e2e
