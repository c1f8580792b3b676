#include "extract/progress_row.h"

#include <algorithm>
#include <string_view>

#include "app/program.h"

namespace kestrin {
namespace {

constexpr int kRow = 18;
constexpr std::string_view kProcessing = "Processing ";

}  // namespace

void showProcessing(Program& program, const std::string& name) {
  Console& console = program.console;
  const bool colour = program.state.displayMode == "C";
  console.locate(kRow, 1);
  console.printLine(std::string(Screen::kCols, ' '));
  if (colour) console.setColor(10);
  console.locate(kRow, 1);
  std::string text(kProcessing);
  text += name;
  console.printLine(text);
}

void drawProgressDot(Console& console, std::int16_t count, std::int16_t place,
                     std::size_t nameLength) {
  const std::size_t wanted = kProcessing.size() + 1 + nameLength +
                             static_cast<std::size_t>(std::max<int>(place, 0));
  const int column =
      static_cast<int>(std::min<std::size_t>(wanted, Screen::kCols));
  const int colour = count % 7 + 8;
  // On most lines the dot is already there, in its colour, and the cursor
  // stands where drawing it leaves the cursor: then drawing it again would
  // change nothing, and only the console's own watch (a pending end
  // signal, a held-back frame) is kept up.
  const CursorState& cursor = console.cursor();
  if (cursor.row == kRow + 1 && cursor.col == 1 && console.foreground() == colour &&
      console.showsGlyph(kRow, column, '.', colour)) {
    console.keepUp();
    return;
  }
  console.setColor(colour);
  console.locate(kRow, column);
  console.printLine(".");
}

void clickForRoutine(Console& console) {
  console.tone(5000, 0.06f);
  console.tone(7000, 0.06f);
}

}  // namespace kestrin
