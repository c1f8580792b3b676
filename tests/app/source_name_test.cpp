#include "app/source_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program/program.h"
#include "support/fake_devices.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using testing::FakeConsole;
using testing::ScratchDir;

// Counts the notices as the batch form reports them.
class NoticeCount : public Report {
 public:
  void routineFile(std::string_view) override {}
  void message(std::string_view text) override {
    if (text.find("Bad File Name") != std::string_view::npos) ++badName;
    if (text.find("file does not end in .bas") != std::string_view::npos) ++noBas;
  }
  int badName = 0;
  int noBas = 0;
};

enum class Outcome { Accepted, Rejected, Ended, Trapped };

struct NameCase {
  std::string name;
  const char* file;  // contents of a file of that name; nullptr: none
  int badNameNotices;
  Outcome outcome;
  int fileFound;  // -1: left as it was
  int error = 0;  // for Outcome::Trapped
};

const std::vector<NameCase> kNameCases = {
    {"abcdefgh.bas", "10 PRINT", 0, Outcome::Accepted, 1},
    {"DEMO_1.bas", "x", 0, Outcome::Accepted, 1},
    {"missing.bas", nullptr, 0, Outcome::Accepted, 0},
    {"empty.bas", "", 0, Outcome::Accepted, 0},
    {"abcdefghi.bas", "x", 1, Outcome::Rejected, -1},
    {"a-b\\c.bas", "x", 2, Outcome::Rejected, -1},
    {"a b.bas", nullptr, 1, Outcome::Rejected, -1},
    {"a/b.bas", nullptr, 1, Outcome::Rejected, -1},
    {"a@[`{.bas", nullptr, 4, Outcome::Rejected, -1},
    {"\x80" "\xFE.bas", nullptr, 2, Outcome::Rejected, -1},
    {"too-long-name.bas", nullptr, 3, Outcome::Rejected, -1},  // the length and two hyphens
    {"demo.BAS", "x", 0, Outcome::Ended, -1},
    {"demo.bass", "x", 0, Outcome::Ended, -1},
    {"de-mo.basic", nullptr, 1, Outcome::Ended, -1},
    {"bas", nullptr, 0, Outcome::Trapped, -1, 5},
    // There are no drive letters here: a colon is refused wherever it
    // stands, before the file system is asked.
    {"c:demo.bas", "x", 1, Outcome::Rejected, -1},
    {"demo:.bas", nullptr, 1, Outcome::Rejected, -1},
    {"::.bas", nullptr, 2, Outcome::Rejected, -1},
};

TEST(ValidateSourceName, ChecksLengthCharactersExtensionAndExistence) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.file) dir.write(c.name, c.file);
    FakeConsole fake(false, false);
    FileChannels files(fake.console);
    NoticeCount notices;
    Program program{SharedState{}, fake.console, files, notices};
    program.state.candidateName = c.name;
    program.state.fileFound = -1;
    program.state.badName = 1;

    Outcome outcome = Outcome::Accepted;
    try {
      validateSourceName(program);
      if (program.state.badName == 1) outcome = Outcome::Rejected;
    } catch (const ProgramEnd&) {
      outcome = Outcome::Ended;
    } catch (const BasicError& e) {
      outcome = Outcome::Trapped;
      EXPECT_EQ(e.errorNumber(), c.error);
      EXPECT_EQ(e.lineNumber(), 200);
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(notices.badName, c.badNameNotices);
    EXPECT_EQ(notices.noBas, c.outcome == Outcome::Ended ? 1 : 0);
    if (c.outcome == Outcome::Accepted || c.outcome == Outcome::Rejected) {
      EXPECT_EQ(program.state.fileFound, c.fileFound);
    }
    // Validation never makes or removes a file.
    EXPECT_EQ(dir.exists(c.name), c.file != nullptr);
    if (c.file) {
      EXPECT_EQ(dir.read(c.name), c.file);
    }
  }
}

TEST(ValidateSourceName, TooLongNameIsRejectedWithoutLookingAtTheFiles) {
  ScratchDir dir;
  mkdir("abcdefghi.bas", 0755);  // the probe would fail on a directory
  FakeConsole fake(false, false);
  FileChannels files(fake.console);
  SilentReport report;
  Program program{SharedState{}, fake.console, files, report};
  program.state.candidateName = "abcdefghi.bas";
  validateSourceName(program);
  EXPECT_EQ(program.state.badName, 1);
}

TEST(ValidateSourceName, ProbeFailuresCarryLine200) {
  ScratchDir dir;
  mkdir("folder.bas", 0755);
  FakeConsole fake(false, false);
  FileChannels files(fake.console);
  SilentReport report;
  Program program{SharedState{}, fake.console, files, report};
  program.state.candidateName = "folder.bas";
  try {
    validateSourceName(program);
    FAIL() << "a directory is not a source file";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.errorNumber(), 75);
    EXPECT_EQ(e.lineNumber(), 200);
  }
}

TEST(ValidateSourceName, ReadOnlySourceWithDataIsFound) {
  // Root may write the file too: only another user shows that the check
  // asks for reading alone (the unprivileged run of the tests).
  if (geteuid() == 0) GTEST_SKIP() << "as root (run as nobody): root may write a read-only file";
  ScratchDir dir;
  dir.write("ro.bas", "10 END\r\n");
  ASSERT_EQ(chmod("ro.bas", 0444), 0);
  FakeConsole fake(false, false);
  FileChannels files(fake.console);
  SilentReport report;
  Program program{SharedState{}, fake.console, files, report};
  program.state.candidateName = "ro.bas";
  validateSourceName(program);
  EXPECT_EQ(program.state.badName, 0);
  EXPECT_EQ(program.state.fileFound, 1);
}

}  // namespace
}  // namespace kestrin
