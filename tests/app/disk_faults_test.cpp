// Every system call of an extraction that can fail, made to fail with
// the errors that matter: each ends the run through the trap with its
// error number, line and status 1, and leaves the source and every
// routine file finished before it whole.  A call that a signal
// interrupted is made again, and the run completes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/driver.h"
#include "support/app_rig.h"
#include "support/faulty_disk.h"
#include "support/test_name.h"

namespace kestrin::testing {
namespace {

const std::string kSource = sourceText(
    {"SUB First", "  a", "END SUB", "SUB Second", "  b", "END SUB", "SUB Third", "END SUB"});
const std::string kFirst = sourceText({"'> SUB First <", "", "  a", "'>  End of Subroutine  <"});

struct Fault {
  DiskCall call;
  const char* file;
  int error;
  int errorNumber;  // 0: the run completes
  int line;
};

void PrintTo(const Fault& f, std::ostream* out) {
  *out << nameOf(f.call) << " of " << f.file << " fails with " << strerrorname_np(f.error);
}

class DiskFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(DiskFaultTest, EndsTheRunAndKeepsWhatWasDone) {
  const Fault& f = GetParam();
  AppRig rig;
  rig.dir.write("src.bas", kSource);
  FaultyDisk disk;
  disk.failOnce(f.call, f.file, f.error);
  const ProgramEnd end = runProgram(rig.console, rig.report, {"src"}, disk);
  EXPECT_TRUE(disk.failed());
  EXPECT_EQ(rig.dir.read("src.bas"), kSource);
  if (f.errorNumber == 0) {
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(rig.report.files, (std::vector<std::string>{"First.bas", "Second.bas", "Third.bas"}));
    return;
  }
  EXPECT_EQ(end.exitStatus, 1);
  ASSERT_FALSE(rig.report.messages.empty());
  // Numbers as BASIC prints them: a blank for the sign, one behind.
  EXPECT_EQ(rig.report.messages.back(), "An error has occurred: # " + std::to_string(f.errorNumber) +
                                            "  at line  " + std::to_string(f.line));
  // The shell is told which file, the system's reason and both numbers.
  EXPECT_EQ(rig.report.closingLines, std::vector<std::string>{std::string(f.file) + ": " +
                                                              std::strerror(f.error) + " (error " +
                                                              std::to_string(f.errorNumber) +
                                                              " at line " + std::to_string(f.line) + ")"});
  if (std::string(f.file) == "Second.bas") {
    EXPECT_EQ(rig.dir.read("First.bas"), kFirst);
  }
  EXPECT_FALSE(rig.dir.exists("Third.bas"));
}

INSTANTIATE_TEST_SUITE_P(
    Extraction, DiskFaultTest,
    ::testing::Values(
        Fault{DiskCall::Open, "src.bas", EACCES, 75, 1300},
        Fault{DiskCall::Open, "src.bas", EIO, 53, 1300},
        Fault{DiskCall::Open, "src.bas", EINTR, 0, 0},
        Fault{DiskCall::Read, "src.bas", EIO, 57, 1300},
        Fault{DiskCall::Read, "src.bas", EINTR, 0, 0},
        Fault{DiskCall::Open, "Second.bas", ENOSPC, 67, 970},
        Fault{DiskCall::Open, "Second.bas", EACCES, 75, 970},
        Fault{DiskCall::Open, "Second.bas", EROFS, 75, 970},
        Fault{DiskCall::Open, "Second.bas", EIO, 67, 970},
        Fault{DiskCall::Open, "Second.bas", EINTR, 0, 0},
        Fault{DiskCall::Fstat, "Second.bas", EIO, 67, 970},
        Fault{DiskCall::Write, "Second.bas", ENOSPC, 61, 1300},
        Fault{DiskCall::Write, "Second.bas", EIO, 61, 1300},
        Fault{DiskCall::Write, "Second.bas", EROFS, 61, 1300},
        Fault{DiskCall::Write, "Second.bas", EINTR, 0, 0},
        Fault{DiskCall::Close, "Second.bas", EIO, 61, 1300},
        Fault{DiskCall::Close, "Second.bas", ENOSPC, 61, 1300},
        // Linux frees the descriptor also when close is interrupted, and
        // the bytes went with the write before it.
        Fault{DiskCall::Close, "Second.bas", EINTR, 0, 0}),
    [](const ::testing::TestParamInfo<Fault>& info) {
      return testName(std::string(nameOf(info.param.call)) + "_" + info.param.file + "_" +
                      strerrorname_np(info.param.error));
    });

}  // namespace
}  // namespace kestrin::testing

namespace kestrin::testing {
namespace {

// A disk whose writes to one file find no memory left.
class MemorylessDisk : public FaultyDisk {
 public:
  ssize_t write(int fd, const char* from, std::size_t count) override {
    if (fd == secondFd_) throw std::bad_alloc();
    return FaultyDisk::write(fd, from, count);
  }
  int openAt(int dir, const std::string& path, int flags, mode_t mode) override {
    const int fd = FaultyDisk::openAt(dir, path, flags, mode);
    if (path == "Second.bas") secondFd_ = fd;
    return fd;
  }

 private:
  int secondFd_ = -1;
};

TEST(OutOfMemoryTest, IsError7ThroughTheTrapAndNamesTheFileInWork) {
  AppRig rig;
  rig.dir.write("src.bas", kSource);
  MemorylessDisk disk;
  const ProgramEnd end = runProgram(rig.console, rig.report, {"src"}, disk);
  EXPECT_EQ(end.exitStatus, 1);
  ASSERT_FALSE(rig.report.messages.empty());
  EXPECT_EQ(rig.report.messages.back(), "An error has occurred: # 7  at line  1300");
  EXPECT_EQ(end.lastWords,
            std::vector<std::string>{"Second.bas is incomplete: the run ended while it was being written"});
  EXPECT_EQ(rig.dir.read("First.bas"), kFirst);
  EXPECT_FALSE(rig.dir.exists("Third.bas"));
}


// With an output directory, the routine files are made there, through
// the same disk, and a failure names the file as the user reaches it.
TEST(OutputDirectoryFaultTest, AFailedWriteNamesTheFileInTheDirectory) {
  AppRig rig;
  rig.dir.write("src.bas", kSource);
  ASSERT_EQ(mkdir("parts", 0777), 0);
  FaultyDisk disk;
  Folder parts(disk, "parts", Folder::Missing::kLeave);
  ASSERT_TRUE(parts.isOpen());
  disk.failOnce(DiskCall::Write, "Second.bas", ENOSPC);
  RunSettings settings;
  settings.output = &parts;
  const ProgramEnd end = runProgram(rig.console, rig.report, {"src"}, disk, settings);
  EXPECT_TRUE(disk.failed());
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(rig.report.files, (std::vector<std::string>{"parts/First.bas", "parts/Second.bas"}));
  EXPECT_EQ(rig.report.closingLines,
            std::vector<std::string>{"parts/Second.bas: No space left on device (error 61 at line 1300)"});
  EXPECT_EQ(rig.dir.read("parts/First.bas"), kFirst);
  EXPECT_FALSE(rig.dir.exists("First.bas"));
  // Its store failed as it was closed: the trap's line has told it, with
  // its file and reason, and the end does not tell it again.
  EXPECT_TRUE(end.lastWords.empty()) << end.lastWords.front();
}

}  // namespace
}  // namespace kestrin::testing
