// A pseudo-terminal for the terminal's tests: its slave side driven by a
// Terminal, its master side read as a terminal emulator would, and what
// ncurses holds for the cells of its window.
#pragma once

#include <curses.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "console/devices.h"
#include "console/screen.h"
#include "support/pc_keys.h"
#include "terminal/signal_watch.h"
#include "terminal/terminal.h"

namespace kestrin::testing {

// A pseudo-terminal whose slave side the Terminal drives.  A reader
// thread keeps the master side drained, as a terminal emulator would, and
// keeps what ncurses wrote.
class PtyTerminal {
 public:
  PtyTerminal(const char* termName, Clock& clock, bool noColor = false, int rows = 25, int cols = 80) {
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave_, &before_);
    if (pipe(stop_) != 0) throw std::runtime_error("pipe");
    reader_ = std::thread([this] { pump(); });
    in_ = fdopen(slave_, "r");
    out_ = fdopen(dup(slave_), "w");
    signals_.emplace(true);
    terminal_.emplace(clock, *signals_, noColor, in_, out_, termName);
  }

  ~PtyTerminal() {
    terminal_.reset();
    signals_.reset();
    [[maybe_unused]] const auto n = write(stop_[1], "x", 1);
    reader_.join();
    std::fclose(in_);
    std::fclose(out_);
    if (master_ >= 0) close(master_);
    close(stop_[0]);
    close(stop_[1]);
  }

  Terminal& terminal() { return *terminal_; }
  void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void resize(int rows, int cols) {
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);
    std::raise(SIGWINCH);  // the pty is not our controlling terminal
  }
  // The terminal emulator goes away.
  void hangUp() {
    [[maybe_unused]] const auto n = write(stop_[1], "x", 1);
    reader_.join();
    close(master_);
    master_ = -1;
    reader_ = std::thread([] {});
  }

  // Everything written to the terminal after `from` bytes.  A marker
  // written behind it shows when all of it has come through the pty.
  std::string output(std::size_t from = 0) {
    const std::string marker = "\x1b_mark" + std::to_string(++marks_) + "\x1b\\";
    if (write(slave_, marker.data(), marker.size()) != ssize_t(marker.size())) return {};
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return written_.find(marker, scanned_) != std::string::npos; });
    const std::size_t at = written_.find(marker, scanned_);
    if (at == std::string::npos) return {};
    written_.erase(at, marker.size());
    scanned_ = at;
    return from < written_.size() ? written_.substr(from) : std::string();
  }
  std::size_t outputSize() { return output().size(); }

  termios modesBefore() const { return before_; }
  termios modesNow() const {
    termios now;
    tcgetattr(slave_, &now);
    return now;
  }

 private:
  void pump() {
    char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      std::lock_guard lock(mutex_);
      written_.append(buffer, static_cast<std::size_t>(n));
      arrived_.notify_all();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int stop_[2] = {-1, -1};
  termios before_ = {};
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string written_;
  std::size_t scanned_ = 0;
  int marks_ = 0;
  std::optional<SignalWatch> signals_;
  std::optional<Terminal> terminal_;
};

// What ncurses holds for a cell of its window (rows and columns from 1).
struct ShownCell {
  wchar_t glyph = 0;
  attr_t attributes = 0;
  short foreground = -1;  // terminal colour numbers; -1 without colours
  short background = -1;
};

inline ShownCell shownAt(int row, int col) {
  cchar_t cell;
  mvwin_wch(stdscr, row - 1, col - 1, &cell);
  wchar_t text[CCHARW_MAX + 1] = {};
  ShownCell shown;
  short pair = 0;
  getcchar(&cell, text, &shown.attributes, &pair, nullptr);
  shown.glyph = text[0];
  if (has_colors()) pair_content(pair, &shown.foreground, &shown.background);
  shown.attributes &= (A_BOLD | A_BLINK | A_REVERSE);
  return shown;
}

inline Screen blueScreen() {
  Screen screen;
  screen.fill(Cell{' ', 0x17});
  return screen;
}

// The cursor shown at (row, col), as while a line is typed.
inline CursorState shownCursorAt(int row, int col) {
  CursorState cursor;
  cursor.row = row;
  cursor.col = col;
  cursor.visible = true;
  return cursor;
}

// The text ncurses holds from (row, col) on, `length` cells.
inline std::string shownText(int row, int col, int length) {
  std::string text;
  for (int c = col; c < col + length; ++c) text += static_cast<char>(shownAt(row, c).glyph);
  return text;
}

}  // namespace kestrin::testing
