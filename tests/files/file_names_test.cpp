#include "files/file_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using testing::ScratchDir;

TEST(FileNames, OnlyAsciiLettersIgnoreCase) {
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"demo.bas", "DEMO.BAS", true}, {"Demo.Bas", "dEMO.bAS", true},
      {"demo.bas", "demo.ba", false}, {"a_1.bas", "A_1.BAS", true},
      {"\x82", "\x90", false},  // é and É of code page 437 are different bytes
      {"[", "{", false},        // 32 apart, but not letters
  };
  for (const auto& [a, b, same] : cases) {
    SCOPED_TRACE(a + " / " + b);
    EXPECT_EQ(sameNameIgnoringCase(a, b), same);
  }
}

// Both ways of resolving a name must give the same answers.
class ResolveTest : public ::testing::TestWithParam<bool> {
 protected:
  std::string resolve(const std::string& name) {
    return GetParam() ? names.resolve(name) : resolveFileName(systemDisk(), name);
  }
  ScratchDir dir;
  DirectoryNames names{systemDisk()};
};

TEST_P(ResolveTest, ExactNameFirstThenTheFirstMatchInByteOrder) {
  for (const char* name : {"demo.bas", "DEMO.BAS", "Demo.bas", "other.txt"}) dir.write(name, "x");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"demo.bas", "demo.bas"}, {"Demo.bas", "Demo.bas"}, {"demo.BAS", "DEMO.BAS"},
      {"OTHER.TXT", "other.txt"}, {"new.bas", "new.bas"}, {"", ""},
  };
  for (const auto& [asked, found] : cases) {
    SCOPED_TRACE(asked);
    EXPECT_EQ(resolve(asked), found);
  }
}

TEST_P(ResolveTest, SeesChangesMadeAfterTheFirstLookUp) {
  dir.write("FIRST.BAS", "x");
  EXPECT_EQ(resolve("first.bas"), "FIRST.BAS");
  dir.write("LATER.BAS", "x");
  EXPECT_EQ(resolve("later.bas"), "LATER.BAS");
  std::filesystem::rename("LATER.BAS", "Renamed.Bas");
  EXPECT_EQ(resolve("later.bas"), "later.bas");
  EXPECT_EQ(resolve("renamed.bas"), "Renamed.Bas");
  std::filesystem::remove("FIRST.BAS");
  EXPECT_EQ(resolve("first.bas"), "first.bas");
  // Made by another process.
  ASSERT_EQ(std::system("touch Outside.Bas"), 0);
  EXPECT_EQ(resolve("OUTSIDE.BAS"), "Outside.Bas");
}

TEST_P(ResolveTest, FollowsAChangeOfDirectory) {
  dir.write("HERE.BAS", "x");
  EXPECT_EQ(resolve("here.bas"), "HERE.BAS");
  {
    ScratchDir other;
    other.write("THERE.BAS", "x");
    EXPECT_EQ(resolve("here.bas"), "here.bas");
    EXPECT_EQ(resolve("there.bas"), "THERE.BAS");
  }
  EXPECT_EQ(resolve("here.bas"), "HERE.BAS");
  EXPECT_EQ(resolve("there.bas"), "there.bas");
}

// A snapshot of one shape of names (a crowded directory's few that can
// matter) answers those from its reading and looks every other name up
// on the disk as it is asked for: the same answers, and the files of
// other shapes cost nothing to keep.
TEST(DirectoryNames, ASnapshotOfOneShapeLooksOtherNamesUp) {
  ScratchDir dir;
  for (const char* name : {"DEMO.BAS", "Other.Txt", "LongerThanTwelve.bas", "r.Bas"}) dir.write(name, "x");
  testing::FaultyDisk disk;
  DirectoryNames names(disk);
  ASSERT_TRUE(names.snapshot(NameShape{12, ".bas"}));
  EXPECT_EQ(disk.directoryReadings(), 1);
  dir.write("Later.Txt", "x");  // made by another after the reading
  dir.write("LATER.BAS", "x");
  const std::vector<std::pair<std::string, std::string>> fromTheReading = {
      {"demo.bas", "DEMO.BAS"}, {"R.BAS", "r.Bas"}, {"later.bas", "later.bas"}};
  for (const auto& [asked, found] : fromTheReading) EXPECT_EQ(names.resolve(asked), found) << asked;
  EXPECT_EQ(disk.directoryReadings(), 1) << "no reading for the names of the shape";
  const std::vector<std::pair<std::string, std::string>> lookedUp = {
      {"other.txt", "Other.Txt"}, {"later.txt", "Later.Txt"}, {"longerthantwelve.BAS", "LongerThanTwelve.bas"}};
  for (const auto& [asked, found] : lookedUp) EXPECT_EQ(names.resolve(asked), found) << asked;
  names.added("Made.bas", 0);
  names.added("Made.txt", 0);
  EXPECT_EQ(names.resolve("MADE.BAS"), "Made.bas");
}

TEST(DirectoryNames, NameShapesIgnoreLetterCase) {
  const NameShape routineFiles{12, ".bas"};
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Center.bas", true},   {"CENTER.BAS", true},   {"ReportH2.Bas", true}, {"unknown.bas", true},
      {".bas", true},         {"Center9.basx", false}, {"Center.txt", false},  {"ReportHea.bas", false},
      {"bas", false},         {"", false},
  };
  for (const auto& [name, fits] : cases) EXPECT_EQ(routineFiles.fits(name), fits) << name;
  EXPECT_TRUE(NameShape{}.fits("any name at all.txt"));
}

INSTANTIATE_TEST_SUITE_P(CachedAndUncached, ResolveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Cached" : "Uncached");
                         });

}  // namespace
}  // namespace kestrin
