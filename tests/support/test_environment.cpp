// The unit tests see the same terminal settings whoever runs them: before
// any test, the variables that ncurses or Kestrin would follow and that a
// caller may have exported are taken away.  ncurses believes LINES and
// COLUMNS over the window's own size, ESCDELAY changes how long a lone Esc
// waits, and the terminfo paths change which description a name finds;
// each test that wants one of them sets it itself.
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace kestrin::testing {
namespace {

bool callerSetting(const std::string& name) {
  static const char* const kNames[] = {"LINES",    "COLUMNS",       "ESCDELAY", "TABSIZE",
                                       "TERMINFO", "TERMINFO_DIRS", "TERMCAP",  "NO_COLOR",
                                       "KESTRIN_SOUND", "KESTRIN_WAV"};
  for (const char* known : kNames) {
    if (name == known) return true;
  }
  return name.rfind("NCURSES_", 0) == 0;
}

[[maybe_unused]] const bool kCallerSettingsRemoved = [] {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    if (callerSetting(name)) names.push_back(name);
  }
  for (const std::string& name : names) unsetenv(name.c_str());
  return true;
}();

}  // namespace
}  // namespace kestrin::testing
