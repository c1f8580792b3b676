#include "app/command_line.h"

#include <string_view>

#include "basic/basic_error.h"
#include "basic/basic_text.h"
#include "basic/trap_lines.h"
#include "program/error_trap.h"
#include "program/program.h"

namespace kestrin {

std::string commandTailOf(const std::vector<std::string>& args) {
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i != 0) joined += ' ';
    joined += args[i];
  }
  std::string_view tail(joined);
  // A CR or a NUL byte ends the tail, as on DOS.
  tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
  return trimmedBlanks(upperCased(tail));
}

void parseCommandLine(Program& program) {
  SharedState& state = program.state;
  atLine(trap_line::kCommandLine, [&] {
    state.commandTail = trimmedBlanks(state.commandTail);
    if (state.commandTail.find(' ') != std::string::npos) {
      // The routine name follows the first slash, unless the tail begins
      // with it; then, and without any slash, it follows the first blank.
      std::size_t cut = state.commandTail.find('/');
      if (cut == std::string::npos || cut == 0) cut = state.commandTail.find(' ');
      std::string target = rightTrimmedBlanks(std::string_view(state.commandTail).substr(cut + 1));
      if (target.ends_with(".BAS")) target.resize(target.size() - 4);
      state.targetName = target;
      state.commandTail = rightTrimmedBlanks(std::string_view(state.commandTail).substr(0, cut));
    }
    state.entry = lowerCased(state.commandTail);
    if (state.commandTail.size() < 9 && state.commandTail.find('.') == std::string::npos)
      state.entry += ".bas";
    if (state.entry.find(".bas") == std::string::npos) showErrorNotice(program, "Bad Filename", AfterNotice::EndProgram);
  });
}

}  // namespace kestrin
