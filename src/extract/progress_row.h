// Row 18 while a source file is read: "Processing " and the file's name,
// then a row of dots that grows by one for each routine found, with a
// click for each.
#pragma once

#include <cstdint>
#include <string>

namespace kestrin {

class Console;
struct Program;

// Clears row 18 and shows "Processing " + name there (colour 10 on a
// colour display).
void showProcessing(Program& program, const std::string& name);

// A dot in colour (count mod 7) + 8, on either kind of display, at the
// place of the dot for `place` routines: column L + 12 + place right of a
// name of L characters, so the dot for 0 stands right after the name.
// The dots stop at column 80: a dot further right is drawn there.
void drawProgressDot(Console& console, std::int16_t count, std::int16_t place,
                     std::size_t nameLength);

// The click for a routine found: 5000 Hz, then 7000 Hz.
void clickForRoutine(Console& console);

}  // namespace kestrin
