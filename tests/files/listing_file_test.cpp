#include "files/listing_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/basic_error.h"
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

TEST(ListingFile, TextHoldsTheFittingNamesInNameOrder) {
  EXPECT_EQ(listingText({"zeta.bas", "notes-on-this.txt", "alpha.bas", "AB.BAS", "a", "b.c.d"}),
            "A           \r\n"
            "AB       BAS\r\n"
            "ALPHA    BAS\r\n"
            "ZETA     BAS\r\n");
  EXPECT_EQ(listingText({}), "");
}

TEST(ListingFile, OnlyRegularFilesAreListed) {
  ScratchDir dir;
  dir.write("plain.bas", "x");
  mkdir("folder", 0755);
  ASSERT_EQ(symlink("plain.bas", "link.bas"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling.bas"), 0);
  std::vector<std::string> names = regularFileNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.bas", "plain.bas"}));
}

TEST(ListingFile, ScratchFileNeverReplacesAnExistingOne) {
  ScratchDir dir;
  EXPECT_EQ(writeScratchListing("first\r\n"), "dir.lst");
  EXPECT_EQ(dir.read("dir.lst"), "first\r\n");

  EXPECT_EQ(writeScratchListing("second\r\n"), "dir1.lst");
  ASSERT_EQ(symlink("nowhere", "dir2.lst"), 0);  // in the way too
  EXPECT_EQ(writeScratchListing("third\r\n"), "dir3.lst");
  EXPECT_EQ(dir.read("dir.lst"), "first\r\n");
  EXPECT_EQ(dir.read("dir1.lst"), "second\r\n");
  EXPECT_EQ(dir.read("dir3.lst"), "third\r\n");
}

TEST(ListingFile, ScratchFileThatCannotBeMadeIsError53) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
  ScratchDir dir;
  ASSERT_EQ(chmod(".", 0555), 0);
  try {
    writeScratchListing("x");
    FAIL();
  } catch (const BasicError& e) {
    EXPECT_EQ(e.errorNumber(), 53);
  }
}

TEST(ListingFile, ScratchFileThatCannotBeStoredIsRemoved) {
  // A file size limit makes the store fail part way, as a full disk would.
  ScratchDir dir;
  struct sigaction ignore {}, previousAction {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int error = 0;
  try {
    writeScratchListing(std::string(1000, 'x'));
  } catch (const BasicError& e) {
    error = e.errorNumber();
  }
  setrlimit(RLIMIT_FSIZE, &previous);
  sigaction(SIGXFSZ, &previousAction, nullptr);
  EXPECT_EQ(error, 61);
  EXPECT_FALSE(dir.exists("dir.lst"));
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
