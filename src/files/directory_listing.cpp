#include "files/directory_listing.h"

#include <string>

#include "app/program.h"
#include "app/title_screen.h"
#include "console/basic_error.h"
#include "files/listing_file.h"

namespace kestrin {

namespace {

constexpr int kLine = 500;
constexpr std::size_t kNameWidth = 15;
constexpr int kNamesPerRow = 5;
// The closing line; byte 254 is the small square of code page 437.
constexpr std::string_view kClosingLine = "\xFE Press any key to return to Main Menu \xFE";

// Closes the scratch listing's channel and removes the file when the
// listing is abandoned by a failure, so that no scratch file is left
// behind.  The failure itself goes on to the trap; a second one met while
// tidying up is not the one to report.
struct ScratchCleanup {
  FileChannels& files;
  std::int16_t channel = 0;
  std::string name;
  bool done = false;
  ~ScratchCleanup() {
    if (done) return;
    try {
      if (channel != 0) files.closeChannel(channel);
      files.deleteFile(name);
    } catch (const BasicError&) {
    }
  }
};

// Waits for one key and takes it out of the queue.  The console's pollKey
// never waits, so asking it again and again would keep the processor busy
// for as long as the user looks at the list; pause(0) instead sleeps until
// a new key comes and leaves it queued for pollKey.  A key typed before
// the wait is taken at once, as by the first pollKey of such a loop.  In
// the batch form the console does not wait, and neither does this.
void waitForKey(Console& console) {
  if (!console.isInteractive()) {
    console.pollKey();
    return;
  }
  while (console.pollKey().empty()) console.pause(0);
}

}  // namespace

void listSourceFiles(Program& program) {
  atLine(kLine, [&] {
    SharedState& state = program.state;
    Console& console = program.console;
    FileChannels& files = program.files;
    const bool colour = state.displayMode == "C";

    console.clearScreen();
    showTitle(program);
    if (colour) console.setColor(11);
    console.printLine(" Gathering information from current directory...");
    console.printLine("");

    // The listing is written by Kestrin itself, into a file of its own.
    ScratchCleanup scratch{files, 0, writeScratchListing(listingText(regularFileNames()))};

    state.inputChannel = files.freeChannel();
    int count = 0;
    if (colour) console.setColor(14);
    files.openForInput(scratch.name, state.inputChannel);
    scratch.channel = state.inputChannel;
    while (!files.atEnd(state.inputChannel)) {
      files.readLine(state.inputChannel, state.currentLine);
      if (!listsBasicSource(state.currentLine)) continue;
      ++count;
      state.currentLine = sourceNameFromListingLine(state.currentLine);
      if (state.currentLine.size() < kNameWidth) state.currentLine.resize(kNameWidth, ' ');
      if (count < kNamesPerRow) {
        console.print(state.currentLine);
      } else {
        console.printLine(state.currentLine);
        count = 0;
      }
    }
    files.closeChannel(state.inputChannel);
    scratch.channel = 0;
    files.deleteFile(scratch.name);
    scratch.done = true;

    if (colour) console.setColor(12);
    console.locate(23, 18);
    console.printLine(kClosingLine);
    waitForKey(console);
    if (colour) console.setColor(14);
  });
}

}  // namespace kestrin
