#include "program/title_screen.h"

#include <string>
#include <string_view>

#include "basic/basic_error.h"
#include "basic/trap_lines.h"
#include "program/banner.h"
#include "program/chime.h"
#include "program/program.h"

namespace kestrin {
namespace {

// The bracket bars above and below the art: "┌┐" and "└┘" 39 times each.
std::string repeatedPair(std::string_view pair) {
  std::string bar;
  for (int i = 0; i < 39; ++i) bar += pair;
  return bar;
}

void printBars(Console& console) {
  console.printLine(repeatedPair("\xDA\xBF"));
  console.printLine(repeatedPair("\xC0\xD9"));
}

}  // namespace

void showTitle(Program& program) {
  Console& console = program.console;
  const bool colour = program.state.displayMode == "C";
  atLine(trap_line::kTitle, [&] {
    // The clearing takes the background in force: blue on a colour
    // display, so the whole screen turns blue from here on.
    console.clearScreen();
    if (colour) console.setColor(11);
    printBars(console);
    if (colour) console.setColor(10);
    for (const std::string& row : bannerRows()) console.printLine(row);
    if (colour) console.setColor(11);
    printBars(console);
    console.printLine("");
    // The two texts come once the chime's last tone has begun.
    playChime(console, 0.1f);
    if (colour) console.setColor(9);
    console.locate(3, 14);
    console.printLine("Caldmere Software Systems");
    console.locate(3, 49);
    console.printLine("Basic Source Code Extractor");
    console.locate(14, 1);
  });
}

}  // namespace kestrin
