// The terminal driven through a pseudo-terminal: which terminals it
// drives at all, the modes it sets, and what the terminal is left with at
// the end.
#include "terminal/terminal.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/fake_devices.h"
#include "support/pty_terminal.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::blueScreen;
using testing::shownCursorAt;
using testing::PtyTerminal;

TEST(TerminalKinds, OnlyTerminalsNcursesCanDriveAreDrivenAtAll) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct Case {
    const char* termName;
    bool drivable;
  };
  for (const Case c : {Case{"xterm-256color", true}, Case{"tmux-256color", true}, Case{"screen", true},
                       Case{"linux", true}, Case{"xterm-mono", true}, Case{"dumb", false},
                       Case{"no-such-terminal", false}}) {
    EXPECT_EQ(Terminal::canDrive(slave, c.termName), c.drivable) << c.termName;
  }
  // TERM unset.
  const char* term = std::getenv("TERM");
  const std::string saved = term != nullptr ? term : "";
  unsetenv("TERM");
  EXPECT_FALSE(Terminal::canDrive(slave));
  if (term != nullptr) setenv("TERM", saved.c_str(), 1);
  close(slave);
  close(master);
}

TEST(TerminalEnd, NcursesNoLongerSwitchesScreens) {
  // Suspending goes through endwin, resuming through a refresh: neither
  // may take the user to the alternate screen and away from Kestrin's.
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  pty.terminal().display().flush(blueScreen(), CursorState{});
  const std::size_t before = pty.outputSize();
  endwin();
  wrefresh(stdscr);
  EXPECT_EQ(pty.output(before).find("\x1b[?1049"), std::string::npos);
}

TEST(TerminalEnd, RestoreLeavesTheScreenAndGivesTheTerminalBack) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  Screen screen = blueScreen();
  screen.at(21, 30) = Cell{'F', 0x1E};
  const CursorState cursor = shownCursorAt(23, 1);
  pty.terminal().display().flush(screen, cursor);
  const std::string drawn = pty.output();
  // Drawn on the normal screen: the alternate one ncurses entered is left.
  ASSERT_NE(drawn.rfind("\x1b[?1049l"), std::string::npos);
  EXPECT_GT(drawn.rfind("\x1b[?1049l"), drawn.rfind("\x1b[?1049h"));

  const termios during = pty.modesNow();
  EXPECT_EQ(during.c_lflag & ICANON, 0u);
  EXPECT_EQ(during.c_cc[VINTR], _POSIX_VDISABLE) << "Ctrl+C is a key, not SIGINT";

  const std::size_t before = pty.outputSize();
  pty.terminal().restore();
  const std::string tail = pty.output(before);
  EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos) << "cursor shown";
  EXPECT_NE(tail.find("\x1b[0 q"), std::string::npos) << "cursor in the terminal's own shape";
  EXPECT_EQ(tail.find("\x1b[2 q"), std::string::npos) << "no fixed shape";
  EXPECT_NE(tail.find("\x1b[?1l"), std::string::npos) << "keypad mode left";
  EXPECT_EQ(tail.substr(tail.size() - 7), "\x1b[23;1H") << "cursor at row 23, column 1";
  EXPECT_EQ(tail.find("\x1b[2J"), std::string::npos) << "the screen stays";
  EXPECT_EQ(tail.find("\x1b[J"), std::string::npos) << "the screen stays";

  const termios after = pty.modesNow();
  const termios found = pty.modesBefore();
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(after.c_cc[VINTR], found.c_cc[VINTR]);

  const std::size_t restored = pty.outputSize();
  pty.terminal().restore();  // a second time does nothing
  EXPECT_EQ(pty.outputSize(), restored);
}

// The end gives the cursor the terminal's own shape back where the
// description sets shapes (after typing had set one), and sends no shape
// where it does not.
TEST(TerminalEnd, TheCursorShapeGoesBackToTheTerminalsOwn) {
  struct Case {
    const char* termName;
    bool setsShapes;
  };
  for (const Case c : {Case{"xterm-256color", true}, Case{"tmux-256color", true}, Case{"screen-256color", false},
                       Case{"rxvt-unicode", false}, Case{"linux", false}, Case{"vt100", false}}) {
    testing::VirtualClock clock;
    PtyTerminal pty(c.termName, clock);
    const CursorState cursor = shownCursorAt(5, 10);
    pty.terminal().display().flush(blueScreen(), cursor);
    const std::size_t before = pty.outputSize();
    pty.terminal().restore();
    const std::string tail = pty.output(before);
    EXPECT_EQ(tail.find("\x1b[0 q") != std::string::npos, c.setsShapes) << c.termName;
    for (const char* fixed : {"\x1b[1 q", "\x1b[2 q", "\x1b[3 q", "\x1b[4 q"}) {
      EXPECT_EQ(tail.find(fixed), std::string::npos) << c.termName << ": a fixed shape";
    }
  }
}

}  // namespace
}  // namespace kestrin
