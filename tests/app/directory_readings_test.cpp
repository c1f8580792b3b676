// How often a whole run reads its directory, counted through the disk:
// once for an extraction, a --list, a whole --each and a --list --each,
// however many routine files they name.  A run that looked each name up
// in the directory would read it once per routine: quadratic beside
// thousands of files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "files/folder.h"
#include "support/app_rig.h"
#include "support/faulty_disk.h"

namespace kestrin::testing {
namespace {

constexpr int kRoutines = 40;

// A source of kRoutines routines, none of whose routine files exists yet.
std::string manyRoutines(const std::string& prefix) {
  std::string text;
  for (int i = 0; i < kRoutines; ++i)
    text += "SUB " + prefix + std::to_string(i) + "\r\n  PRINT " + std::to_string(i) + "\r\nEND SUB\r\n";
  return text;
}

TEST(DirectoryReadings, OncePerRunWhateverTheWork) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    Work work;
    bool each;
    bool intoFolder;  // -o parts
    std::size_t named;  // routine files made or listed
  } cases[] = {
      {"an extraction", {"one"}, Work::kExtract, false, false, kRoutines},
      {"an extraction into -o DIR", {"one"}, Work::kExtract, false, true, kRoutines},
      {"a --list", {"one"}, Work::kListForScripts, false, false, 0},
      {"a --list of -o DIR", {"one"}, Work::kListForScripts, false, true, 0},
      {"a whole --each", {"one", "two", "three"}, Work::kExtract, true, false, 3 * kRoutines},
      {"a whole --each into -o DIR", {"one", "two", "three"}, Work::kExtract, true, true,
       3 * kRoutines},
      {"a --list --each", {"one", "two", "three"}, Work::kListForScripts, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppRig rig;
    rig.dir.write("one.bas", manyRoutines("A"));
    rig.dir.write("two.bas", manyRoutines("B"));
    rig.dir.write("three.bas", manyRoutines("C"));
    for (int i = 0; i < 30; ++i) rig.dir.write("other" + std::to_string(i) + ".txt", "x");
    FaultyDisk disk;
    std::optional<Folder> parts;
    RunSettings settings;
    settings.work = c.work;
    settings.each = c.each;
    if (c.intoFolder) {
      parts.emplace(disk, "parts", Folder::Missing::kMake);
      ASSERT_TRUE(parts->isOpen());
      settings.output = &*parts;
    }
    disk.forgetReadings();
    const ProgramEnd end = runProgram(rig.console, rig.report, c.args, disk, settings);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(rig.report.files.size(), c.named);
    if (c.work == Work::kListForScripts) {
      EXPECT_EQ(rig.report.listed.size(), c.args.size() * kRoutines);
    }
    EXPECT_EQ(disk.directoryReadings(), 1);
  }
}

}  // namespace
}  // namespace kestrin::testing
