#include "files/file_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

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

INSTANTIATE_TEST_SUITE_P(CachedAndUncached, ResolveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Cached" : "Uncached");
                         });

}  // namespace
}  // namespace kestrin
