#include "extract/progress_row.h"

#include <string_view>

#include "program/program.h"

namespace kestrin {

void showProcessing(Program& program, const std::string& name) {
  Console& console = program.console;
  const bool colour = program.state.displayMode == "C";
  console.locate(kProgressRow, 1);
  console.printLine(std::string(Screen::kCols, ' '));
  if (colour) console.setColor(10);
  console.locate(kProgressRow, 1);
  std::string text(kProcessing);
  text += name;
  console.printLine(text);
}

void drawProgressDotAnew(Console& console, int colour, int column) {
  console.setColor(colour);
  console.locate(kProgressRow, column);
  console.printLine(".");
}

void clickForRoutine(Console& console) {
  console.tone(5000, 0.06f);
  console.tone(7000, 0.06f);
}

}  // namespace kestrin
