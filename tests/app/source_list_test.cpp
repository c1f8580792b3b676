#include "app/source_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using namespace std::string_literals;
using Strings = std::vector<std::string>;

TEST(SplitSourceList, TakesEveryNameEndedByANulAndSaysEachEmptyOne) {
  const struct {
    std::string text;
    Strings names;
    Strings complaints;
  } cases[] = {
      {"", {}, {}},
      {"a.bas\0"s, {"a.bas"}, {}},
      // The last name needs no NUL of its own.
      {"a.bas\0b.bas"s, {"a.bas", "b.bas"}, {}},
      // Blanks, line ends and a leading "-" are bytes of a name.
      {" x y.bas\0-n\nl.bas\0"s, {" x y.bas", "-n\nl.bas"}, {}},
      {"\0a.bas\0\0"s, {"a.bas"}, {"L:1: invalid zero-length file name", "L:3: invalid zero-length file name"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SourceList list = splitSourceList(c.text, "L");
    EXPECT_EQ(list.names, c.names);
    EXPECT_EQ(list.complaints, c.complaints);
    EXPECT_EQ(list.failure, "");
  }
}

TEST(ReadSourceList, ReadsAListOfThousandsOfNamesToItsEnd) {
  testing::ScratchDir dir;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "games/p" + std::to_string(i) + ".bas" + '\0';
  dir.write("names", text);
  const SourceList list = readSourceList(systemDisk(), "names");
  ASSERT_EQ(list.names.size(), 20000u);
  EXPECT_EQ(list.names.back(), "games/p19999.bas");
  EXPECT_EQ(list.failure, "");
}

TEST(ReadSourceList, SaysWhyAListCannotBeRead) {
  testing::ScratchDir dir;
  dir.write("names", "a.bas\0b.bas\0"s);
  const std::string names = "names";
  EXPECT_EQ(readSourceList(systemDisk(), "none").failure,
            "No such file or directory");
  EXPECT_EQ(readSourceList(systemDisk(), ".").failure, "Is a directory");
  testing::FaultyDisk disk;
  disk.failOnce(testing::DiskCall::Read, "names", EIO);
  EXPECT_EQ(readSourceList(disk, names).failure, "Input/output error");
}

}  // namespace
}  // namespace kestrin
