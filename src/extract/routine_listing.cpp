#include "extract/routine_listing.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "basic/basic_error.h"
#include "basic/trap_lines.h"
#include "basic/utf8.h"
#include "console/cp437.h"
#include "extract/line_kinds.h"
#include "extract/routine_splitter.h"
#include "program/program.h"

namespace kestrin {
namespace {

constexpr std::int16_t kFirstRow = 15;
constexpr std::int16_t kFirstColumn = 2;
constexpr std::int16_t kColumnStep = 15;
constexpr std::int16_t kLastColumn = 65;  // a column beyond it starts a row
// A page holds the rows 15 to 23, 45 entries.  The line end after an
// entry on row 23 leaves the cursor on row 24 and scrolls nothing, so the
// title and the processing line stay where they are.
constexpr std::int16_t kLastRow = 23;
constexpr int kLastScreenRow = 25;

// The closing line and the page prompt, in colour 12.  The square is the
// code page 437 byte 254.
constexpr std::string_view kClosingLine =
    " \xFE Press any key to return to Main Menu \xFE";
constexpr std::string_view kMorePrompt = " \xFE Press any key for more names \xFE";
constexpr int kClosingRow = 23;
// Below the grid: where the page prompt stands, and the closing line when
// the last page's grid reaches row 23.
constexpr int kBelowGridRow = 24;
constexpr int kPromptColumn = 18;

// The eight characters of the line after its first `skip` bytes; fewer
// when the line is shorter, none when it ends there.  A UTF-16 source's
// line (held as UTF-8) is counted in characters.
void keepEightAfter(std::string& line, std::size_t skip, TextEncoding encoding) {
  if (line.size() <= skip) {
    line.clear();
    return;
  }
  const std::string_view rest = std::string_view(line).substr(skip);
  line = isUtf16(encoding) ? utf8::firstCharacters(rest, 8) : rest.substr(0, 8);
}

struct GridPlace {
  std::int16_t row = kFirstRow;
  std::int16_t column = kFirstColumn;

  // Whether an entry of this page stands on row 23, where the closing
  // line would hide it.
  bool reachedLastRow() const { return row > kLastRow || (row == kLastRow && column > kFirstColumn); }
};

// The prompt or the closing line at `row`, column 18.  On row 24 it gets
// no line end, which would scroll rows 1 to 24.
void showPrompt(Program& program, int row, std::string_view text) {
  Console& console = program.console;
  console.locate(row, kPromptColumn);
  if (program.state.displayMode == "C") console.setColor(12);
  if (row == kBelowGridRow)
    console.print(text);
  else
    console.printLine(text);
}

// The page is full and more entries follow: the prompt below the grid
// waits for a key, then the rows from 15 down are cleared and the grid
// starts again at row 15, column 2, so that each page shows its own
// names only.
void turnPage(Program& program, GridPlace& place) {
  Console& console = program.console;
  showPrompt(program, kBelowGridRow, kMorePrompt);
  console.pause(0);
  const std::string blanks(Screen::kCols, ' ');
  for (int row = kFirstRow; row <= kLastScreenRow; ++row) {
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

    // The routines are those the extraction of all routines would take:
    // its splitter says where each begins.
    RoutineSplitter splitter(SplitRules::everyRoutine());
    const TextEncoding encoding = files.encodingOf(state.inputChannel);
    while (!files.atEnd(state.inputChannel)) {
      files.readLine(state.inputChannel, state.currentLine);
      const LineActions actions = splitter.step(state.currentLine);
      if (!actions.begin) continue;
      state.kindLabel = namesOf(actions.kind).gridTag;
      keepEightAfter(state.currentLine, routineNameOffset(state.currentLine), encoding);
      cutAtBlank(program);
      // The screen shows code page 437: a UTF-16 source's name as far as
      // its glyphs go.
      if (isUtf16(encoding)) state.currentLine = cp437::fromUtf8(state.currentLine);
      showEntry(program, place);
    }
    files.closeChannel(state.inputChannel);

    // The closing line keeps its row 23 unless the last page's grid
    // reaches that row: then it goes below the grid and hides no name.
    showPrompt(program, place.reachedLastRow() ? kBelowGridRow : kClosingRow, kClosingLine);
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
