// The harness itself, on a plain shell: what it reads back of cells,
// colours, modes and exit statuses must be right before the tests of
// Kestrin can rely on it.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

namespace kestrin::e2e {
namespace {

SessionOptions shell(const std::string& script) {
  SessionOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script};
  return options;
}

// The name of the program the session's process runs now.
std::string commandOf(const PtySession& s) {
  std::ifstream comm("/proc/" + std::to_string(s.pid()) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(PtySessionTest, ReadsColoursAsPcColourNumbers) {
  struct Case {
    const char* sgr;
    int fg;
    int bg;
    bool bold;
  };
  const std::vector<Case> cases = {
      {"0", -1, -1, false},
      {"34;43", 1, 6, false},        // ANSI blue on yellow: PC blue on brown
      {"96;44", 11, 1, false},       // bright cyan on blue
      {"1;36;44", 3, 1, true},       // bold cyan, as 8-colour terminals show 11
      {"38;5;14;48;5;4", 11, 1, false},
      {"38;5;130", 6, -1, false},    // a 256-colour brown
      {"38;2;85;255;85", 10, -1, false},
  };
  for (const auto& c : cases) {
    PtySession s(shell(std::string("printf '\\033[") + c.sgr + "mX\\033[0m'"));
    ASSERT_TRUE(s.waitForExit().has_value()) << c.sgr;
    const CellView cell = s.cell(1, 1);
    EXPECT_EQ(cell.glyph, "X") << c.sgr;
    EXPECT_EQ(cell.fgPc(), c.fg) << c.sgr;
    EXPECT_EQ(cell.bgPc(), c.bg) << c.sgr;
    EXPECT_EQ(cell.bold, c.bold) << c.sgr;
  }
}

TEST(PtySessionTest, SeesModesLeftBehind) {
  PtySession s(shell("printf '\\033[?1h\\033=\\033[?1049h\\033[?25l'; stty raw -echo"));
  ASSERT_TRUE(s.waitForExit().has_value());
  EXPECT_EQ(s.keyModes(), (KeyModes{true, true}));
  EXPECT_TRUE(s.altScreen());
  EXPECT_FALSE(s.cursorVisible());
  EXPECT_FALSE(sameModes(s.currentModes(), s.initialModes()));

  PtySession clean(shell("printf 'plain'"));
  ASSERT_TRUE(clean.waitForExit().has_value());
  EXPECT_EQ(clean.keyModes(), (KeyModes{false, false}));
  EXPECT_FALSE(clean.altScreen());
  EXPECT_TRUE(clean.cursorVisible());
  EXPECT_TRUE(sameModes(clean.currentModes(), clean.initialModes()));
}

TEST(PtySessionTest, ReadsGlyphsCursorAndExitStatus) {
  PtySession s(shell("printf '\\342\\226\\222\\342\\226\\210 ok\\033[5;7H'; read line; exit 3"));
  ASSERT_TRUE(s.waitForText(1, 1, "▒█ ok"));
  EXPECT_TRUE(s.waitUntil([&] { return s.cursorRow() == 5 && s.cursorCol() == 7; }));
  s.send("\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 3);
}

// A wait for a key is told from other sleeps: a program asleep reading
// its terminal waits for one; a program asleep for a time does not.
TEST(PtySessionTest, TellsAWaitForAKeyFromOtherSleeps) {
  PtySession reader(shell("printf 'ready'; read line; printf ' got'"));
  ASSERT_TRUE(reader.waitForKeyWait([&] { return reader.text(1, 1, 5) == "ready"; }))
      << reader.screenDump();
  reader.send("x\n");
  ASSERT_TRUE(reader.waitForText(2, 1, " got")) << reader.screenDump();  // below the echoed line

  PtySession sleeper(shell("exec sleep 30"));
  // Asleep in its own time: never taken for a wait for a key.
  ASSERT_TRUE(sleeper.waitUntil(
      [&] { return commandOf(sleeper) == "sleep" && !sleeper.waitsForKey(); }));
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(sleeper.waitsForKey());
}

TEST(PtySessionTest, TellsAnEndBySignal) {
  PtySession s(shell("printf 'ready'; exec sleep 30"));
  ASSERT_TRUE(s.waitForText(1, 1, "ready"));
  ASSERT_TRUE(s.waitUntil([&] { return commandOf(s) == "sleep"; }));  // the signal is sleep's
  s.sendSignal(SIGTERM);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value());
  EXPECT_FALSE(end->exited);
  EXPECT_EQ(end->signal, SIGTERM);
}

TEST(PtySessionTest, EndingKillsWhatTheProgramStarted) {
  pid_t group = -1;
  {
    // Its child ignores the hang-up that the end of the terminal's session
    // sends.
    PtySession s(shell("trap '' HUP; sleep 1000 & printf 'started'; wait"));
    ASSERT_TRUE(s.waitForText(1, 1, "started"));
    group = s.pid();
  }  // a session that ends before its program does kills it
  EXPECT_TRUE(groupGone(group)) << "a process of the program's group is left";
}

}  // namespace
}  // namespace kestrin::e2e
