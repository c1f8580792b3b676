#include "app/directory_listing.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "basic/basic_error.h"
#include "basic/trap_lines.h"
#include "files/listing_file.h"
#include "program/program.h"
#include "program/title_screen.h"

namespace kestrin {

namespace {

constexpr std::size_t kNameWidth = 15;
constexpr int kNamesPerRow = 5;
// The closing line and the page prompt stand at row 23, column 18; the
// names stay on the rows above it.  Byte 254 is the small square of code
// page 437.
constexpr int kClosingRow = 23;
constexpr int kClosingColumn = 18;
constexpr std::string_view kClosingLine = "\xFE Press any key to return to Main Menu \xFE";
constexpr std::string_view kMorePrompt = "\xFE Press any key for more names \xFE";
constexpr std::string_view kUnreadable = " This directory cannot be read: ";

// Waits for one key and takes it out of the queue.  The console's pollKey
// never waits, so asking it again and again would keep the processor busy
// for as long as the user looks at the list; awaitKey instead sleeps until
// a key is queued.  A key typed before the wait is taken at once, as by
// the first pollKey of such a loop.  In the batch form the console does
// not wait, and neither does this.
void waitForKey(Console& console) {
  if (!console.isInteractive()) {
    console.pollKey();
    return;
  }
  while (console.pollKey().empty()) console.awaitKey();
}

// Waits for the key that turns the page.  As on the routine listing's
// pages, only a key pressed while the prompt shows turns it: keys typed
// before do not.  That key and the ones before it are then taken out of
// the queue, so that none of them ends the wait of the closing line.
void waitForPageKey(Console& console) {
  console.pause(0);
  while (!console.pollKey().empty()) {
  }
}

class NameRows {
 public:
  NameRows(Console& console, bool colour)
      : console_(console), colour_(colour), firstRow_(console.cursor().row) {}

  // Shows one name of 15 columns: five to a row, the fifth with a line
  // end.  A name that would stand on the closing line's row goes to a
  // fresh page instead, after a key.
  void show(const std::string& name) {
    if (count_ == 0 && console_.cursor().row >= kClosingRow) turnPage();
    ++count_;
    if (count_ < kNamesPerRow) {
      console_.print(name);
    } else {
      console_.printLine(name);
      count_ = 0;
    }
  }

 private:
  void setColour(int foreground) {
    if (colour_) console_.setColor(foreground);
  }

  // The "more" prompt at the closing line's place; after a key the name
  // rows and the prompt's row are cleared and the names go on from the
  // first name row.
  void turnPage() {
    setColour(12);
    console_.locate(kClosingRow, kClosingColumn);
    console_.printLine(kMorePrompt);
    waitForPageKey(console_);
    setColour(14);
    const std::string blanks(Screen::kCols, ' ');
    for (int row = firstRow_; row <= kClosingRow; ++row) {
      console_.locate(row, 1);
      console_.print(blanks);
    }
    console_.locate(firstRow_, 1);
  }

  Console& console_;
  bool colour_;
  int firstRow_;  // row 16 after the heading lines
  int count_ = 0;  // names on the current row
};

}  // namespace

void listSourceFiles(Program& program) {
  atLine(trap_line::kDirectoryListing, [&] {
    SharedState& state = program.state;
    Console& console = program.console;
    const bool colour = state.displayMode == "C";

    console.clearScreen();
    showTitle(program);
    if (colour) console.setColor(11);
    console.printLine(" Gathering information from current directory...");
    console.printLine("");

    // The listing is made by Kestrin itself and read from memory: nothing
    // is written into the user's directory.
    DirectoryReading reading = program.files.sources().regularFileNames();
    if (reading.error != 0) {
      // A directory that cannot be read says so where the names would
      // stand, with the system's reason, rather than looking empty.
      if (colour) console.setColor(12);
      console.printLine(std::string(kUnreadable) + std::strerror(reading.error));
    }
    const std::vector<std::string> listing = listingLines(std::move(reading.names));

    if (colour) console.setColor(14);
    NameRows rows(console, colour);
    for (const std::string& line : listing) {
      if (!listsBasicSource(line)) continue;
      state.currentLine = sourceNameFromListingLine(line);
      if (state.currentLine.size() < kNameWidth) state.currentLine.resize(kNameWidth, ' ');
      rows.show(state.currentLine);
    }

    if (colour) console.setColor(12);
    console.locate(kClosingRow, kClosingColumn);
    console.printLine(kClosingLine);
    waitForKey(console);
    if (colour) console.setColor(14);
  });
}

}  // namespace kestrin
