// Small helpers around the terminal description (terminfo) of the
// terminal that ncurses drives at the moment.
#pragma once

#include <string>

namespace kestrin::terminfo {

// Whether ncurses can drive the terminal on `fd` whose type is `termName`
// (nullptr: the TERM variable): the type is known and can address the
// cursor.  Prints nothing; leaves no terminal description loaded.
bool canDrive(int fd, const char* termName);

// The string capability `name` of the current terminal, empty when the
// terminal lacks it.
std::string text(const char* name);

// The capability `name` with its parameters filled in; empty when absent.
std::string withParameters(const char* name, int first, int second = 0);

// Keeps ncurses from entering or leaving the terminal's alternate screen
// from now on, so that it draws on the normal screen.  Returns the bytes
// that leave the alternate screen, which starting ncurses has entered.
std::string dropAlternateScreen();

}  // namespace kestrin::terminfo
