#include "app/directory_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program/program.h"
#include "support/fake_devices.h"
#include "support/program_rig.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using testing::FakeConsole;
using testing::foregroundAt;
using testing::rowText;
using testing::ScratchDir;
using testing::trimmedRow;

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
  // The names in the directory, in byte order.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  ScratchDir dir;
  FakeConsole fake;
  FileChannels files{fake.console};
  SilentReport report;
  Program program{SharedState{}, fake.console, files, report};
};

std::string padded(const std::string& name) { return name + std::string(15 - name.size(), ' '); }

TEST_F(DirectoryListingTest, NamesFiveToARowFromRow16) {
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
  program.state.displayMode = "C";
  listSourceFiles(program);
  EXPECT_EQ(fake.keyboard.starvedWaits(), 0);
  EXPECT_EQ(fake.console.pollKey(), "");
}

TEST_F(DirectoryListingTest, NothingIsWrittenIntoTheDirectory) {
  dir.write("dir.lst", "the user's own\r\n");
  dir.write("demo.bas", "x");
  const auto before = entries();
  run();
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(dir.read("dir.lst"), "the user's own\r\n");
  EXPECT_EQ(trimmedRow(screen(), 16), "demo.bas");
  EXPECT_EQ(files.freeChannel(), 1);
}

TEST_F(DirectoryListingTest, TakesNoChannel) {
  dir.write("demo.bas", "x");
  files.openForInput("demo.bas", 1);
  run();
  EXPECT_EQ(files.freeChannel(), 2);
  files.closeChannel(1);
}

TEST_F(DirectoryListingTest, DirectoryThatMayOnlyBeReadIsListed) {
  dir.write("demo.bas", "x");
  dir.write("a.bas", "x");
  ASSERT_EQ(chmod(".", 0555), 0);
  const auto before = entries();
  run();
  EXPECT_EQ(trimmedRow(screen(), 16), padded("a.bas") + "demo.bas");
  EXPECT_EQ(rowText(screen(), 23, 18, 40), kClosingLine);
  EXPECT_EQ(entries(), before);
}

// A directory that may be entered but not read says so, with the
// system's reason, where the names would stand; a key brings the menu
// back as ever.
TEST_F(DirectoryListingTest, DirectoryThatCannotBeReadSaysWhy) {
  if (geteuid() == 0) GTEST_SKIP() << "as root (run as nobody): root may read any directory";
  dir.write("demo.bas", "x");
  ASSERT_EQ(chmod(".", 0300), 0);
  run();
  EXPECT_EQ(trimmedRow(screen(), 14), " Gathering information from current directory...");
  EXPECT_EQ(trimmedRow(screen(), 16), " This directory cannot be read: Permission denied");
  EXPECT_EQ(foregroundAt(screen(), 16, 2), 12);
  EXPECT_EQ(trimmedRow(screen(), 17), "");
  EXPECT_EQ(rowText(screen(), 23, 18, 40), kClosingLine);
  EXPECT_EQ(fake.console.foreground(), 14);
  EXPECT_TRUE(fake.keyboard.exhausted());
}

// Keeps each different screen that was brought up to date, so that every
// page can be read as the user saw it while Kestrin waited for a key.
class PageDisplay : public Display {
 public:
  void changed(const Screen&, const CursorState&) override {}
  void flush(const Screen& screen, const CursorState&) override {
    if (flushed.empty() || !(flushed.back() == screen)) flushed.push_back(screen);
  }
  void beep() override {}
  std::vector<Screen> flushed;
};

const std::string kMorePrompt = "\xFE Press any key for more names \xFE";

struct PagedListing : testing::ProgramRig<PageDisplay> {
  // Lists a directory of `count` sources, s001.bas, s002.bas, ..., while
  // the user presses a key every 1000 seconds.
  PagedListing(int count, int keys, bool monochrome = false) : ProgramRig(monochrome) {
    for (int i = 1; i <= count; ++i) dir.write(sourceName(i), "x");
    for (int i = 1; i <= keys; ++i) keyboard.pressAt(" ", std::chrono::seconds(1000 * i));
  }
  static std::string sourceName(int i) {
    std::string digits = std::to_string(i);
    return "s" + std::string(3 - digits.size(), '0') + digits + ".bas";
  }
  // The screens that waited for a key: each page with its prompt.
  std::vector<Screen> pages() const {
    std::vector<Screen> shown;
    for (const Screen& s : display.flushed)
      if (rowText(s, 23, 18, static_cast<int>(kMorePrompt.size())) == kMorePrompt ||
          rowText(s, 23, 18, static_cast<int>(kClosingLine.size())) == kClosingLine)
        shown.push_back(s);
    return shown;
  }
};

// The names a page shows, row by row from row 16, and where they stand.
std::vector<std::string> namesOn(const Screen& s) {
  std::vector<std::string> names;
  for (int row = 16; row <= 22; ++row)
    for (int col = 1; col <= 61; col += 15) {
      const std::string cell = rowText(s, row, col, 15);
      if (cell != std::string(15, ' ')) names.push_back(cell);
    }
  return names;
}

TEST(DirectoryListingPages, EveryNameShowsOnAPageAboveTheClosingLine) {
  const struct {
    int sources;
    std::vector<int> perPage;
  } cases[] = {
      {0, {0}},       {35, {35}},          {36, {35, 1}},
      {60, {35, 25}}, {70, {35, 35}},      {71, {35, 35, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sources) + " sources");
    PagedListing rig(c.sources, static_cast<int>(c.perPage.size()));
    listSourceFiles(rig.program);
    const std::vector<Screen> pages = rig.pages();
    ASSERT_EQ(pages.size(), c.perPage.size());
    int next = 1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      const std::vector<std::string> names = namesOn(pages[p]);
      ASSERT_EQ(static_cast<int>(names.size()), c.perPage[p]);
      for (const std::string& name : names) EXPECT_EQ(name, padded(rig.sourceName(next++)));
      const bool last = p + 1 == pages.size();
      const std::string& prompt = last ? kClosingLine : kMorePrompt;
      EXPECT_EQ(rowText(pages[p], 23, 18, static_cast<int>(prompt.size())), prompt);
      EXPECT_EQ(foregroundAt(pages[p], 23, 18), 12);
      EXPECT_EQ(trimmedRow(pages[p], 23).size(), 17 + prompt.size());  // nothing else on it
      EXPECT_EQ(trimmedRow(pages[p], 14), " Gathering information from current directory...");
      if (!names.empty()) {
        EXPECT_EQ(foregroundAt(pages[p], 16, 1), 14);
      }
    }
    EXPECT_EQ(next, c.sources + 1);
    // One key per page, each taken out of the queue: none reaches the menu.
    EXPECT_TRUE(rig.keyboard.exhausted());
    EXPECT_EQ(rig.keyboard.starvedWaits(), 0);
    EXPECT_EQ(rig.console.pollKey(), "");
    EXPECT_EQ(rig.console.foreground(), 14);
  }
}

TEST(DirectoryListingPages, KeysTypedBeforeThePromptDoNotTurnThePage) {
  PagedListing rig(36, 0);
  rig.keyboard.type("ab");  // typed while the names were being drawn
  for (int i = 1; i <= 2; ++i) rig.keyboard.pressAt(" ", std::chrono::seconds(1000 * i));
  listSourceFiles(rig.program);
  const std::vector<Screen> pages = rig.pages();
  ASSERT_EQ(pages.size(), 2u);
  // The first page waited for the key of second 1000, the closing line
  // for that of second 2000.
  EXPECT_TRUE(rig.keyboard.exhausted());
  EXPECT_EQ(rig.keyboard.starvedWaits(), 0);
  EXPECT_GE(rig.clock.now(), std::chrono::seconds(2000));
  EXPECT_EQ(rig.console.pollKey(), "");
}

TEST(DirectoryListingPages, MonochromeSetsNoColour) {
  PagedListing rig(36, 2, /*monochrome=*/true);
  listSourceFiles(rig.program);
  const std::vector<Screen> pages = rig.pages();
  ASSERT_EQ(pages.size(), 2u);
  for (const Screen& page : pages)
    for (int row : {14, 16, 23})
      for (int col = 1; col <= 80; ++col) ASSERT_EQ(foregroundAt(page, row, col), 7);
}

class MonochromeListingTest : public DirectoryListingTest {
 protected:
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
