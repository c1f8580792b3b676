#include "app/source_name.h"

#include <string>

#include "basic/basic_error.h"
#include "basic/trap_lines.h"
#include "program/error_trap.h"
#include "program/program.h"

namespace kestrin {

namespace {

constexpr std::size_t kLongestName = 12;

// Whether a character of a source name is one of the accepted ones: the
// full stop, the digits, A to Z, the low line and a to z.  The rejected
// codes fall into six ranges that do not overlap (below 46; 47; 58 to 64;
// 91 to 94; 96; above 122), so a character fails at most one test and
// earns at most one notice.  The colon is among them: on DOS it could
// follow a drive letter, but there are no drive letters here, and no file
// operation takes a name that holds one.
bool isAcceptedCharacter(unsigned char c) {
  return c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' ||
         (c >= 'a' && c <= 'z');
}

}  // namespace

void tellRefusal(Program& program, std::string_view name, std::string_view reason) {
  reportFailure(program, name, reason);
  program.report.closingLine(kSourceNameRule);
}

void validateSourceName(Program& program) {
  atLine(trap_line::kSourceName, [&] {
    SharedState& state = program.state;
    state.badName = 0;
    // A copy: the notices must not see the name change under them.
    const std::string name = state.candidateName;

    if (name.size() > kLongestName) showErrorNotice(program, "Bad File Name", AfterNotice::AskAgain);
    for (char c : name)
      if (!isAcceptedCharacter(static_cast<unsigned char>(c)))
        showErrorNotice(program, "Bad File Name", AfterNotice::AskAgain);

    // The last four characters cannot be taken from a shorter name.
    if (name.size() < 4) throw BasicError(5);
    if (name.compare(name.size() - 4, 4, ".bas") != 0) {
      tellRefusal(program, name, "file does not end in .bas");
      showErrorNotice(program, "file does not end in .bas", AfterNotice::EndProgram);
    }

    if (state.badName == 1) return;

    // The existence probe: an empty file counts as none, and stays as it is.
    state.fileFound = 1;
    const auto length = program.files.sources().lengthOf(name);
    if (!length || *length == 0) state.fileFound = 0;
  });
}

}  // namespace kestrin
