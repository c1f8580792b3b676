#include "terminal/terminfo_caps.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <curses.h>
// term.h defines macros for every capability (lines, columns, bell, ...);
// it is included here only, after everything else.
#include <term.h>

namespace kestrin::terminfo {

namespace {

bool isShortage(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

bool present(const char* value) { return value != nullptr && value != reinterpret_cast<char*>(-1); }

// Where tputs puts its bytes: it takes a plain function.  One thread
// only, and set for the length of one call.
std::string* gRendered = nullptr;

extern "C" int keepByte(int byte) {
  gRendered->push_back(static_cast<char>(byte));
  return byte;
}

std::string rendered(const char* value) {
  std::string bytes;
  gRendered = &bytes;
  tputs(value, 1, keepByte);
  gRendered = nullptr;
  return bytes;
}

}  // namespace

bool canDrive(int fd, const char* termName) {
  TERMINAL* const before = cur_term;
  int status = 0;
  errno = 0;
  if (setupterm(termName, fd, &status) != OK) {
    const int error = errno;
    set_curterm(before);
    // A description that could not be read for want of descriptors or
    // memory says nothing about the terminal.
    if (isShortage(error)) throw std::system_error(error, std::generic_category(), "the terminal description");
    return false;
  }
  TERMINAL* const probed = cur_term;
  const bool usable = present(tigetstr("cup")) && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  set_curterm(before);
  if (probed != before) del_curterm(probed);
  return usable;
}

std::string text(const char* name) {
  const char* value = tigetstr(name);
  return present(value) ? std::string(value) : std::string();
}

std::string output(const char* name) {
  const char* value = tigetstr(name);
  return present(value) ? rendered(value) : std::string();
}

std::string withParameters(const char* name, int first, int second) {
  const char* value = tigetstr(name);
  if (!present(value)) return {};
  const char* filled = tiparm(value, first, second);
  return filled != nullptr ? rendered(filled) : std::string();
}

std::string dropAlternateScreen() {
  std::string leave = output("rmcup");
  // tigetstr hands out the very strings ncurses sends (its own copy of
  // the description, not the one term.h's names reach): emptied, they
  // send nothing.
  for (const char* name : {"smcup", "rmcup"}) {
    char* value = tigetstr(name);
    if (present(value)) value[0] = '\0';
  }
  return leave;
}

void send(int fd, const std::string& bytes) {
  if (bytes.empty()) return;
  doupdate();  // what ncurses holds goes first
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace kestrin::terminfo
