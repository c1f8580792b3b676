#include "app/command_line.h"

#include <string_view>

#include "app/source_name.h"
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

namespace {

// The routine name as the command line holds it (upper case): trimmed on
// the right, without a trailing ".BAS".
std::string routineNameOf(std::string_view part) {
  std::string target = rightTrimmedBlanks(part);
  if (target.ends_with(".BAS")) target.resize(target.size() - 4);
  return target;
}

// state.entry from the file part in state.commandTail: lower case, with
// ".bas" added to a short name without a dot; "Bad Filename" ends the
// program (or gives up the source) when it holds no ".bas".
void takeFilePart(Program& program) {
  SharedState& state = program.state;
  state.entry = lowerCased(state.commandTail);
  if (state.commandTail.size() < 9 && state.commandTail.find('.') == std::string::npos)
    state.entry += ".bas";
  if (state.entry.find(".bas") == std::string::npos) {
    tellRefusal(program, state.entry, "Bad Filename");
    showErrorNotice(program, "Bad Filename", AfterNotice::EndProgram);
  }
}

}  // namespace

void parseCommandLine(Program& program) {
  SharedState& state = program.state;
  atLine(trap_line::kCommandLine, [&] {
    state.commandTail = trimmedBlanks(state.commandTail);
    if (state.commandTail.find(' ') != std::string::npos) {
      // The routine name follows the first slash, unless the tail begins
      // with it; then, and without any slash, it follows the first blank.
      std::size_t cut = state.commandTail.find('/');
      if (cut == std::string::npos || cut == 0) cut = state.commandTail.find(' ');
      state.targetName = routineNameOf(std::string_view(state.commandTail).substr(cut + 1));
      state.commandTail = rightTrimmedBlanks(std::string_view(state.commandTail).substr(0, cut));
    }
    takeFilePart(program);
  });
}

void parseSourceOperand(Program& program, const std::string& operand) {
  SharedState& state = program.state;
  atLine(trap_line::kCommandLine, [&] {
    state.sourceAsGiven = 0;
    state.targetName.clear();
    state.commandTail = commandTailOf({operand});
    if (state.commandTail.empty()) {
      // An empty tail would leave the source to the menu, which would ask
      // for it in the middle of the run (and wait for ever without a
      // terminal): the operand is refused and the next one is taken.
      reportFailure(program, "'" + operand + "'", "names no source (an empty name, or blanks alone)");
      endRunOrSource(program);
    }
    takeFilePart(program);
  });
}

void takeSourceAsGiven(Program& program, const std::vector<std::string>& args) {
  SharedState& state = program.state;
  atLine(trap_line::kCommandLine, [&] {
    state.entry = args.front();
    state.sourceAsGiven = 1;
    state.commandTail = commandTailOf({args.front()});
    // The rest of the arguments is the routine name, a slash before it
    // or not.
    std::string rest = commandTailOf(std::vector<std::string>(args.begin() + 1, args.end()));
    if (rest.starts_with('/')) rest.erase(0, 1);
    state.targetName = routineNameOf(rest);
  });
}

}  // namespace kestrin
