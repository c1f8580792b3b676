#include "program/title_screen.h"

#include <cstdint>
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

// The maker's line and the subtitle, both on row 3.
constexpr int kTextRow = 3;
constexpr int kMakerColumn = 14;
constexpr std::string_view kMaker = "Caldmere Software Systems";
constexpr int kSubtitleColumn = 49;
constexpr std::string_view kSubtitle = "Basic Source Code Extractor";
constexpr int kTitleRows = 12;

bool holdsText(const Screen& screen, int col, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (screen.at(kTextRow, col + static_cast<int>(i)).ch != static_cast<std::uint8_t>(text[i])) return false;
  }
  return true;
}

bool inText(int row, int col) {
  return row == kTextRow && ((col >= kMakerColumn && col < kMakerColumn + static_cast<int>(kMaker.size())) ||
                             (col >= kSubtitleColumn && col < kSubtitleColumn + static_cast<int>(kSubtitle.size())));
}

// Two cells look alike: the same glyph in the same colours, where a blank
// shows only its background.
bool lookAlike(const Cell& a, const Cell& b) {
  if (a.ch != b.ch) return false;
  if (a.ch == ' ') return (a.attr & 0x70) == (b.attr & 0x70);
  return a.attr == b.attr;
}

// Whether `before` showed the whole title as `now` shows it without its
// two texts: the same rows 1 to 12 but for the texts, and the texts there.
bool titleStood(const Screen& before, const Screen& now) {
  if (!holdsText(before, kMakerColumn, kMaker) || !holdsText(before, kSubtitleColumn, kSubtitle)) return false;
  for (int row = 1; row <= kTitleRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      if (!inText(row, col) && !lookAlike(before.at(row, col), now.at(row, col))) return false;
    }
  }
  return true;
}

void showTexts(Console& console, bool colour) {
  if (colour) console.setColor(9);
  console.locate(kTextRow, kMakerColumn);
  console.printLine(kMaker);
  console.locate(kTextRow, kSubtitleColumn);
  console.printLine(kSubtitle);
}

}  // namespace

void showTitle(Program& program) {
  Console& console = program.console;
  const bool colour = program.state.displayMode == "C";
  atLine(trap_line::kTitle, [&] {
    const Screen before = console.screen();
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
    if (titleStood(before, console.screen())) {
      // Back to a title that stands on the screen (the menu again): its
      // texts are there before the chime too, so that the title never
      // leaves the screen and is not sent to the terminal again.
      showTexts(console, colour);
      playChime(console, 0.1f);
    } else {
      // The two texts come once the chime's last tone has begun.
      playChime(console, 0.1f);
      showTexts(console, colour);
    }
    console.locate(14, 1);
  });
}

}  // namespace kestrin
