#pragma once

#include <string_view>

namespace kestrin {

struct Program;

// The one error trap's handler: the chime, "An error has occurred: #" with
// the error and line numbers on row 20, a pause, the farewell.
[[noreturn]] void onRuntimeError(Program& program, int errorNumber,
                                 int lineNumber);

// A notice on row 18 for an error the program found itself.  Returns only
// for "Bad File Name" (with state.badName set to 1); every other message
// ends the program.  Error trap line 1000.
void showErrorNotice(Program& program, std::string_view message);

// Clears the lower screen, shows the thank-you band, resets the colours
// and ends the program.  Error trap line 100.
[[noreturn]] void sayFarewell(Program& program);

}  // namespace kestrin
