#pragma once

#include <string_view>

namespace kestrin {

struct Program;

// The one error trap's handler: the chime, "An error has occurred: #" with
// the error and line numbers on row 20, a pause, the farewell.
[[noreturn]] void onRuntimeError(Program& program, int errorNumber,
                                 int lineNumber);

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
