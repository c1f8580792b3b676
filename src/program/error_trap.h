#pragma once

#include <string>
#include <string_view>

#include "basic/basic_error.h"

namespace kestrin {

struct Program;

// The one error trap's handler: the chime, "An error has occurred: #" with
// the error and line numbers on row 20, a pause, the farewell.  The shell
// is told "FILE: reason (error N at line L)" (see failureWords).
[[noreturn]] void onRuntimeError(Program& program, const BasicError& error, int lineNumber);
[[noreturn]] void onRuntimeError(Program& program, int errorNumber, int lineNumber);

// The trap's report without the farewell, for a run that goes on with
// its next source (kestrin --each): the chime, row 20, the pause, and the
// words for the shell; the run's status becomes 1.
void showRuntimeError(Program& program, const BasicError& error, int lineNumber);

// What the shell is told of a trapped error: the file concerned (the
// error's own, else the source in work), the system's reason or else the
// error's name, and both numbers: "Center.bas: No space left on device
// (error 61 at line 1300)".
std::string failureWords(const BasicError& error, int lineNumber, std::string_view sourceInWork);

// A failure told to the shell as "kestrin: FILE: reason" (a closing line
// of the report); the run's status becomes 1.
void reportFailure(Program& program, std::string_view file, std::string_view reason);

// Thrown instead of the end of the program when a run of several sources
// (kestrin --each) gives up one of them: the next one is taken.
struct SourceGivenUp {};

// The end of the run after a failure that ends it: the farewell, or, in a
// run of several sources, SourceGivenUp.
[[noreturn]] void endRunOrSource(Program& program);

// What follows a notice: the menu asks again for a name (state.badName
// set to 1), or the program ends through the farewell with status 1.
enum class AfterNotice { AskAgain, EndProgram };

// A notice on row 18 for an error the program found itself, its message
// after "Error Located: ".
void showErrorNotice(Program& program, std::string_view message, AfterNotice after);

// Clears the lower screen, shows the thank-you band, resets the colours
// and ends the program.  Error trap line 100.
[[noreturn]] void sayFarewell(Program& program);

}  // namespace kestrin
