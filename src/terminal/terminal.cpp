#include "terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include <curses.h>

#include "terminal/crash_restore.h"
#include "terminal/signal_watch.h"
#include "terminal/terminfo_caps.h"

namespace kestrin {

namespace {

// ncursesw shows wide characters only in a locale that has them.  Take
// the user's character set; when it is not UTF-8 (no locale set at all,
// as under many service managers), use C.UTF-8 so the glyphs can show.
void useUtf8Characters() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

bool Terminal::canDrive(int fd, const char* termName) { return terminfo::canDrive(fd, termName); }

Terminal::Terminal(Clock& clock, SignalWatch& signals, bool noColor, std::FILE* in, std::FILE* out,
                   const char* termName)
    : signals_(signals), outFd_(fileno(out)), wait_(clock, signals, fileno(in), *this) {
  // ncurses sets the terminal's modes through its output side; so do we.
  if (tcgetattr(outFd_, &saved_) != 0) throw std::runtime_error("not a terminal");
  useUtf8Characters();
  // The window's size as the terminal driver tells it, as after a resize:
  // LINES and COLUMNS left in the environment (by a shell or a script,
  // from another window) count only where the driver tells none.
  use_tioctl(TRUE);
  screen_ = newterm(termName, out, in);
  if (screen_ == nullptr) {
    // ncurses does not keep the reason; the one it would have met first,
    // a descriptor for the terminal description, is looked for here.
    const int probe = fcntl(outFd_, F_DUPFD_CLOEXEC, 0);
    if (probe < 0) throw std::system_error(errno, std::generic_category(), "the terminal");
    close(probe);
    throw std::runtime_error("ncurses cannot drive this terminal");
  }
  set_term(screen_);

  // Draw on the normal screen (see the header).  newterm has entered the
  // alternate screen already; leave it, and clear the normal screen so
  // that it is as ncurses believes the screen to be: blank, the cursor
  // at the top left.
  const std::string leave = terminfo::dropAlternateScreen();
  if (!leave.empty()) terminfo::send(outFd_, leave + terminfo::output("clear"));
  clearok(curscr, TRUE);

  // What a crash restores, ready before the modes change.
  crash_restore::prepare(outFd_, saved_, TerminalDisplay::resetBytes());

  // Raw keys: Ctrl+C and Ctrl+\ arrive as the bytes 3 and 28, Enter as 13.
  // Ctrl+Z still suspends through the terminal's own SIGTSTP.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  termios modes;
  if (tcgetattr(outFd_, &modes) == 0) {
    modes.c_lflag |= ISIG;
    modes.c_cc[VINTR] = _POSIX_VDISABLE;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(outFd_, TCSADRAIN, &modes);
  }
  def_prog_mode();
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);

  display_.emplace(clock, outFd_, noColor);
  keyboard_.emplace(wait_);
}

Terminal::~Terminal() { restore(); }

void Terminal::stopProgram() {
  display_->prepareForStop();
  endwin();
  signals_.stopProcess();
  // Continued: take the terminal back (the first refresh after endwin
  // puts the program's modes back) and draw everything again.
  signals_.takeResume();
  terminfo::send(outFd_, terminfo::output("smkx"));
  applySize();
  display_->repaint();
}

void Terminal::showAgain(bool resized) {
  if (resized) applySize();
  display_->repaint();
}

void Terminal::applySize() {
  winsize size = {};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
}

void Terminal::restore() {
  if (screen_ == nullptr) return;
  // The last screen stays as drawn; only the cursor and the modes change.
  // (endwin would move the cursor to the bottom row and blank that row.)
  terminfo::send(outFd_, display_->closingBytes());
  tcsetattr(outFd_, TCSADRAIN, &saved_);
  crash_restore::disarm();
  display_->close();
  keyboard_->close();
  wait_.close();
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace kestrin
