// Small helpers around the terminal description (terminfo) of the
// terminal that ncurses drives at the moment.
#pragma once

#include <string>

namespace kestrin::terminfo {

// Whether ncurses can drive the terminal on `fd` whose type is `termName`
// (nullptr: the TERM variable): the type is known and can address the
// cursor.  Prints nothing; leaves no terminal description loaded.
// Throws std::system_error when the description could not be read for
// want of descriptors or memory: that is no answer about the terminal.
bool canDrive(int fd, const char* termName);

// The string capability `name` of the current terminal as the terminal
// description holds it, empty when the terminal lacks it: for what the
// terminal sends (key sequences), never for output.
std::string text(const char* name);

// The bytes that send the capability `name` to the terminal, empty when
// the terminal lacks it.  They come from ncurses' own output (tputs), so
// padding ("$<5>") is honoured as the terminal needs it, never written.
std::string output(const char* name);

// output() of the capability `name` with its parameters filled in.
std::string withParameters(const char* name, int first, int second = 0);

// Keeps ncurses from entering or leaving the terminal's alternate screen
// from now on, so that it draws on the normal screen.  Returns the bytes
// that leave the alternate screen, which starting ncurses has entered.
std::string dropAlternateScreen();

// Writes `bytes` to the terminal on `fd` now, after what ncurses holds,
// as far as the terminal takes them: Kestrin's own control bytes.
void send(int fd, const std::string& bytes);

}  // namespace kestrin::terminfo
