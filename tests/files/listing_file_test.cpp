#include "files/listing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "files/folder.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using testing::ScratchDir;

TEST(ListingFile, LineLayoutOfAFileName) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"demo.bas", "DEMO     BAS"},
      {"a.bas", "A        BAS"},
      {"Database.Dat", "DATABASE DAT"},
      {"README", "README      "},
      {"x.y", "X        Y  "},
      {"\xE9t\xE9.bas", "\xE9T\xE9      BAS"},  // only A-Z / a-z change case
      {"abcdefghi.bas", std::nullopt},        // name part too long
      {"a.text", std::nullopt},               // extension too long
      {"a.b.c", std::nullopt},                // a second dot
      {".bashrc", std::nullopt},              // no name part
      {"a.", std::nullopt},                   // a dot without extension
      {"a b.bas", std::nullopt},
      {"a\rb.bas", std::nullopt},  // a CR would break the line in two
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(listingLineFor(name), line);
  }
}

TEST(ListingFile, LinesOfTheFittingNamesInNameOrder) {
  EXPECT_EQ(listingLines({"zeta.bas", "notes-on-this.txt", "alpha.bas", "AB.BAS", "a", "b.c.d"}),
            (std::vector<std::string>{"A           ", "AB       BAS", "ALPHA    BAS",
                                      "ZETA     BAS"}));
  EXPECT_TRUE(listingLines({}).empty());
}

TEST(ListingFile, OnlyRegularFilesAreListed) {
  ScratchDir dir;
  dir.write("plain.bas", "x");
  mkdir("folder", 0755);
  ASSERT_EQ(symlink("plain.bas", "link.bas"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling.bas"), 0);
  DirectoryReading reading = Folder(systemDisk()).regularFileNames();
  EXPECT_EQ(reading.error, 0);
  std::sort(reading.names.begin(), reading.names.end());
  EXPECT_EQ(reading.names, (std::vector<std::string>{"link.bas", "plain.bas"}));
}

TEST(ListingFile, DirectoryThatMayOnlyBeReadIsListed) {
  ScratchDir dir;
  dir.write("plain.bas", "x");
  ASSERT_EQ(chmod(".", 0555), 0);
  EXPECT_EQ(Folder(systemDisk()).regularFileNames().names, std::vector<std::string>{"plain.bas"});
}

// A directory that may be entered but not read: no names, and the reason.
TEST(ListingFile, DirectoryThatCannotBeReadSaysWhy) {
  if (geteuid() == 0) GTEST_SKIP() << "as root (run as nobody): root may read any directory";
  ScratchDir dir;
  dir.write("plain.bas", "x");
  ASSERT_EQ(chmod(".", 0300), 0);
  const DirectoryReading reading = Folder(systemDisk()).regularFileNames();
  EXPECT_EQ(reading.error, EACCES);
  EXPECT_TRUE(reading.names.empty());
}

TEST(ListingFile, WhichLinesAreTaken) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"DEMO     BAS", true},   {"DATABASE DAT", true}, {"BASE         <DIR>", true},
      {"demo     bas", false},  {"Demo     Bas", false}, {"", false},
      {" Directory of C:\\BASIC", true},
  };
  for (const auto& [line, taken] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(listsBasicSource(line), taken);
  }
}

TEST(ListingFile, NameBuiltFromAListingLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DEMO     BAS", "demo.bas"},
      {"A        BAS", "a.bas"},
      {"DATABASE DAT", "database.bas"},
      {"BASE         <DIR>     10-05-91  12:00p", "b.bas"},
      {"DEMO     BAS     1234 10-05-91  12:00p", "demo.bas"},  // only 13 columns count
      {" Directory of C:\\BASIC", "director.bas"},
      {"BAS", ".bas"},
      {"\x90T\x90      BAS", "\x90t\x90.bas"},  // code page 437 bytes stay
  };
  for (const auto& [line, name] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(sourceNameFromListingLine(line), name);
  }
}

TEST(ListingFile, FewerThanThreeCharactersIsError5) {
  for (std::string line : {std::string(11, ' ') + "BAS", std::string("B  A")}) {
    SCOPED_TRACE(line);
    try {
      sourceNameFromListingLine(line);
      FAIL();
    } catch (const BasicError& e) {
      EXPECT_EQ(e.errorNumber(), 5);
    }
  }
}

}  // namespace
}  // namespace kestrin
