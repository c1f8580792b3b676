#include "extract/routine_listing.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "basic/basic_error.h"
#include "basic/trap_lines.h"
#include "extract/line_kinds.h"
#include "program/program.h"

namespace kestrin {
namespace {

constexpr std::int16_t kFirstRow = 15;
constexpr std::int16_t kFirstColumn = 2;
constexpr std::int16_t kColumnStep = 15;
constexpr std::int16_t kLastColumn = 65;  // a column beyond it starts a row
constexpr std::int16_t kLastRow = 25;

// The closing line and the page prompt: row 23, column 18, colour 12.
// The square is the code page 437 byte 254.
constexpr std::string_view kClosingLine =
    " \xFE Press any key to return to Main Menu \xFE";
constexpr std::string_view kMorePrompt = " \xFE Press any key for more names \xFE";

// The characters `from` (1-based) to `from` + 7 of the line; fewer when
// the line is shorter, none when it ends before `from`.
void keepEightFrom(std::string& line, std::size_t from) {
  if (line.size() < from) {
    line.clear();
    return;
  }
  line = line.substr(from - 1, 8);
}

struct GridPlace {
  std::int16_t row = kFirstRow;
  std::int16_t column = kFirstColumn;
};

void showPrompt(Program& program, std::string_view text) {
  Console& console = program.console;
  console.locate(23, 18);
  if (program.state.displayMode == "C") console.setColor(12);
  console.printLine(text);
}

// The grid is full: a key turns the page, rows 14 to 25 are cleared and
// the grid starts again at row 15, column 2.
void turnPage(Program& program, GridPlace& place) {
  Console& console = program.console;
  showPrompt(program, kMorePrompt);
  console.pause(0);
  const std::string blanks(Screen::kCols, ' ');
  for (int row = 14; row <= kLastRow; ++row) {
    console.locate(row, 1);
    console.print(blanks);  // no line end: rows 24 and 25 must not scroll
  }
  if (program.state.displayMode == "C") console.setColor(10);
  place = GridPlace{};
}

// The entry kindLabel + ": " + currentLine at the grid place, which then
// moves on: five entries a row, 15 columns apart.
void showEntry(Program& program, GridPlace& place) {
  SharedState& state = program.state;
  Console& console = program.console;
  const bool colour = state.displayMode == "C";
  if (place.row > kLastRow) turnPage(program, place);
  console.locate(place.row, place.column);
  console.print(state.kindLabel + ": ");
  if (colour) console.setColor(14);
  console.printLine(state.currentLine);
  if (colour) console.setColor(10);
  place.column += kColumnStep;
  if (place.column > kLastColumn) {
    ++place.row;
    place.column = kFirstColumn;
  }
}

}  // namespace

void listRoutineNames(Program& program) {
  SharedState& state = program.state;
  Console& console = program.console;
  FileChannels& files = program.files;
  atLine(trap_line::kRoutineListing, [&] {
    const bool colour = state.displayMode == "C";
    state.inputChannel = files.freeChannel();
    GridPlace place;
    files.openForInput(state.entry, state.inputChannel);
    if (colour) console.setColor(11);
    console.locate(13, 1);
    console.print(" Processing ");
    if (colour) console.setColor(14);
    console.print(state.entry);
    if (colour) console.setColor(11);
    console.printLine(" to display subs and functions names...");
    if (colour) console.setColor(10);

    while (!files.atEnd(state.inputChannel)) {
      files.readLine(state.inputChannel, state.currentLine);
      if (listedAsSub(state.currentLine)) {
        state.kindLabel = "SUB";
        keepEightFrom(state.currentLine, 5);
      } else if (listedAsFunction(state.currentLine)) {
        state.kindLabel = "FNCT";
        keepEightFrom(state.currentLine, 10);
      } else {
        continue;
      }
      cutAtBlank(program);
      showEntry(program, place);
    }
    files.closeChannel(state.inputChannel);

    showPrompt(program, kClosingLine);
    console.pause(0);
  });
}

void cutAtBlank(Program& program) {
  atLine(trap_line::kCutAtBlank, [&] {
    std::string& line = program.state.currentLine;
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
      line.clear();
      return;
    }
    line.erase(0, first);
    line.erase(line.find_last_not_of(' ') + 1);
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos) line.erase(blank);
  });
}

}  // namespace kestrin
