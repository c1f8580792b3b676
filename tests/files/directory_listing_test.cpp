/*
 * Runs listSourceFiles against a fake console inside a scratch directory, then reads the result
 * back from screen rows, colours, the key queue and the channel table. A test first writes the
 * files to be found. run() then chooses the display mode, queues one key and calls the listing.
 * The key has to be queued beforehand because the listing ends in a wait for one.
 */
#include "files/directory_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "support/fake_devices.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using testing::FakeConsole;
using testing::foregroundAt;
using testing::rowText;
using testing::ScratchDir;
using testing::trimmedRow;

// 40 bytes in all: 36 of text, with a space and a byte FE on each side. The row checks therefore
// read 40 columns from column 18.
const std::string kClosingLine = "\xFE Press any key to return to Main Menu \xFE";

class DirectoryListingTest : public ::testing::Test {
 protected:
  explicit DirectoryListingTest(bool monochrome = false) : fake(monochrome) {}

  void run() {
    program.state.displayMode = fake.console.isMonochrome() ? "M" : "C";
    fake.keyboard.type("k");
    listSourceFiles(program);
  }
  const Screen& screen() const { return fake.console.screen(); }

  // Later members are built from earlier ones: files takes fake's console, and program takes the
  // console, files and report. Keep this order.
  ScratchDir dir;
  FakeConsole fake;
  FileChannels files{fake.console};
  SilentReport report;
  Program program{SharedState{}, fake.console, files, report};
};

// Fills a name to the 15 columns of one cell: "demo.bas" has 8 bytes and gets 7 spaces. The name
// may have at most 15 bytes, as the subtraction is unsigned.
std::string padded(const std::string& name) { return name + std::string(15 - name.size(), ' '); }

TEST_F(DirectoryListingTest, NamesFiveToARowFromRow16) {
  // Mixed case and mixed order on purpose: the rows must come out sorted and in lower case. Only
  // seven of the nine names are expected; notes.txt and long-name-file.bas do not appear.
  for (const char* name : {"G.BAS", "f.bas", "Demo.Bas", "A.BAS", "b.bas", "c.bas", "E.bas",
                           "notes.txt", "long-name-file.bas"})
    dir.write(name, "x");
  run();
  EXPECT_EQ(trimmedRow(screen(), 14), " Gathering information from current directory...");
  EXPECT_EQ(foregroundAt(screen(), 14, 2), 11);
  EXPECT_EQ(trimmedRow(screen(), 15), "");
  EXPECT_EQ(rowText(screen(), 16, 1, 75),
            padded("a.bas") + padded("b.bas") + padded("c.bas") + padded("demo.bas") +
                padded("e.bas"));
  EXPECT_EQ(rowText(screen(), 17, 1, 30), padded("f.bas") + padded("g.bas"));
  // The check before this one stops at column 30; the trimmed row also shows that no third name
  // follows.
  EXPECT_EQ(trimmedRow(screen(), 17), "f.bas          g.bas");
  EXPECT_EQ(foregroundAt(screen(), 16, 1), 14);
  EXPECT_EQ(trimmedRow(screen(), 18), "");

  EXPECT_EQ(rowText(screen(), 23, 18, 40), kClosingLine);
  EXPECT_EQ(rowText(screen(), 23, 1, 17), std::string(17, ' '));
  EXPECT_EQ(foregroundAt(screen(), 23, 18), 12);
  EXPECT_EQ(fake.console.foreground(), 14);
  EXPECT_EQ(fake.console.cursor().row, 24);
  EXPECT_EQ(fake.console.cursor().col, 1);
}

TEST_F(DirectoryListingTest, NoSourcesStillShowsTheClosingLine) {
  dir.write("readme.txt", "x");
  run();
  EXPECT_EQ(trimmedRow(screen(), 16), "");
  EXPECT_EQ(rowText(screen(), 23, 18, 40), kClosingLine);
}

TEST_F(DirectoryListingTest, NamesHoldingBasAreTakenToo) {
  dir.write("DATABASE.DAT", "x");
  dir.write("basic.txt", "x");
  run();
  // The letters "bas" in the stem are enough for a match, and the stem is shown with .bas:
  // DATABASE.DAT becomes database.bas.
  EXPECT_EQ(trimmedRow(screen(), 16), padded("basic.bas") + "database.bas");
}

TEST_F(DirectoryListingTest, TheKeyThatEndsTheWaitIsUsedUp) {
  run();
  EXPECT_TRUE(fake.keyboard.exhausted());
  EXPECT_EQ(fake.console.pollKey(), "");
  EXPECT_EQ(fake.keyboard.starvedWaits(), 0);
}

TEST_F(DirectoryListingTest, KeyTypedAheadEndsTheWaitAtOnce) {
  fake.keyboard.type("b");
  fake.console.pause(1);  // takes "b" into the console's queue
  // run() would type a second key, so the mode is set by hand and the listing called directly.
  program.state.displayMode = "C";
  listSourceFiles(program);
  EXPECT_EQ(fake.keyboard.starvedWaits(), 0);
  EXPECT_EQ(fake.console.pollKey(), "");
}

TEST_F(DirectoryListingTest, UsersDirLstIsLeftAsItIsAndNoScratchFileRemains) {
  dir.write("dir.lst", "the user's own\r\n");
  dir.write("dir1.lst", "and another\r\n");
  dir.write("demo.bas", "x");
  run();
  EXPECT_EQ(dir.read("dir.lst"), "the user's own\r\n");
  EXPECT_EQ(dir.read("dir1.lst"), "and another\r\n");
  // With dir.lst and dir1.lst taken, dir2.lst is the next name in the series, and it must not be
  // left behind.
  EXPECT_FALSE(dir.exists("dir2.lst"));
  EXPECT_EQ(trimmedRow(screen(), 16), "demo.bas");
  EXPECT_EQ(files.freeChannel(), 1);
  // The state keeps the number of the channel used even though that channel is closed again.
  EXPECT_EQ(program.state.inputChannel, 1);
}

TEST_F(DirectoryListingTest, ChannelTakenIsTheFreeOne) {
  dir.write("demo.bas", "x");
  files.openForInput("demo.bas", 1);
  run();
  EXPECT_EQ(program.state.inputChannel, 2);
  EXPECT_EQ(files.freeChannel(), 2);
  files.closeChannel(1);
}

TEST_F(DirectoryListingTest, DirectoryThatTakesNoNewFileIsError53AtLine500) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
  dir.write("demo.bas", "x");
  // Mode 0555 takes away the right to create files, while the directory can still be read.
  ASSERT_EQ(chmod(".", 0555), 0);
  program.state.displayMode = "C";
  try {
    listSourceFiles(program);
    FAIL() << "the listing cannot be written";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.errorNumber(), 53);
    EXPECT_EQ(e.lineNumber(), 500);
  }
  // The error must not leave a channel open behind it.
  EXPECT_EQ(files.freeChannel(), 1);
}

class MonochromeListingTest : public DirectoryListingTest {
 protected:
  // The flag reaches FakeConsole through the base, and run() then picks mode "M" from the console.
  MonochromeListingTest() : DirectoryListingTest(true) {}
};

TEST_F(MonochromeListingTest, SetsNoColour) {
  dir.write("demo.bas", "x");
  run();
  EXPECT_EQ(foregroundAt(screen(), 16, 1), 7);
  EXPECT_EQ(foregroundAt(screen(), 23, 18), 7);
  EXPECT_EQ(fake.console.foreground(), 7);
  EXPECT_EQ(trimmedRow(screen(), 16), "demo.bas");
}

}  // namespace
}  // namespace kestrin
