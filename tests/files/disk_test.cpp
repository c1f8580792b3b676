// The directory calls of the disk, on the real one: a reading gives every
// entry once, a directory is made with its parents; and the output
// directory's folder, made and opened through the disk, says why when it
// cannot be.
#include "files/disk.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "files/folder.h"
#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using testing::DiskCall;
using testing::FaultyDisk;
using testing::ScratchDir;

bool isDirectory(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(DiskDirectories, AReadingGivesEveryEntryOnceWithItsType) {
  ScratchDir dir;
  // More entries than one block of the reading holds.
  std::vector<std::string> names = {".", "..", "sub"};
  for (int i = 0; i < 3000; ++i) names.push_back("file-with-a-long-name-" + std::to_string(i));
  for (std::size_t i = 3; i < names.size(); ++i) dir.write(names[i], "");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  Disk& disk = systemDisk();
  const int fd = disk.openDirectoryAt(AT_FDCWD, ".");
  ASSERT_GE(fd, 0);
  DirectoryBlock block;
  ssize_t got;
  int blocks = 0;
  std::vector<std::string> read;
  while ((got = disk.readEntries(fd, block)) > 0) {
    ++blocks;
    EXPECT_EQ(static_cast<std::size_t>(got), block.entries.size());
    for (const DirectoryEntry& entry : block.entries) {
      read.emplace_back(entry.name);
      if (entry.name == "sub") {
        EXPECT_EQ(entry.type, DT_DIR);
      }
      if (entry.name == "file-with-a-long-name-7") {
        EXPECT_EQ(entry.type, DT_REG);
      }
    }
  }
  EXPECT_EQ(got, 0);
  EXPECT_GT(blocks, 1);
  disk.close(fd);
  std::sort(read.begin(), read.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(read, names);
}

TEST(DiskDirectories, OnlyADirectoryIsOpenedForReading) {
  ScratchDir dir;
  dir.write("file", "x");
  EXPECT_LT(systemDisk().openDirectoryAt(AT_FDCWD, "file"), 0);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_LT(systemDisk().openDirectoryAt(AT_FDCWD, "none"), 0);
  EXPECT_EQ(errno, ENOENT);
}

TEST(DiskDirectories, ADirectoryIsMadeWithItsParents) {
  ScratchDir dir;
  Disk& disk = systemDisk();
  EXPECT_EQ(disk.makeDirectories("a/b//c/"), 0);
  EXPECT_TRUE(isDirectory("a/b/c"));
  EXPECT_EQ(disk.makeDirectories("a/b"), 0);  // there already
  EXPECT_EQ(disk.makeDirectories(dir.path().string() + "/abs/olute"), 0);
  EXPECT_TRUE(isDirectory("abs/olute"));
  dir.write("file", "x");
  EXPECT_NE(disk.makeDirectories("file/sub"), 0);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_NE(disk.makeDirectories("file"), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_NE(disk.makeDirectories(""), 0);
}

TEST(DiskDirectories, ADirectoryThatMayNotBeWrittenRefusesANewOne) {
  if (geteuid() == 0) GTEST_SKIP() << "as root (run as nobody): root may write any directory";
  ScratchDir dir;
  ASSERT_EQ(mkdir("ro", 0555), 0);
  EXPECT_NE(systemDisk().makeDirectories("ro/new/er"), 0);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(systemDisk().makeDirectories("ro"), 0);  // standing there is enough
}

// The output directory is made, with its parents, and opened through the
// disk: a failure of either says the system's reason; a failed making
// gives way to the open's reason where that says more.
TEST(FolderOpening, AFailedMakingOrOpenSaysWhy) {
  const struct {
    const char* what;
    DiskCall call;
    int error;
    Folder::Missing missing;
    std::string failure;
  } cases[] = {
      {"making refused", DiskCall::MakeDirectories, EACCES, Folder::Missing::kMake,
       "Permission denied"},
      {"making, no room", DiskCall::MakeDirectories, ENOSPC, Folder::Missing::kMake,
       "No space left on device"},
      {"the open refused", DiskCall::OpenDirectory, EACCES, Folder::Missing::kMake,
       "Permission denied"},
      {"the open failing, left missing", DiskCall::OpenDirectory, EIO,
       Folder::Missing::kLeave, "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    FaultyDisk disk;
    disk.failOnce(c.call, "parts", c.error);
    const Folder output(disk, "parts/of/it", c.missing);
    EXPECT_TRUE(disk.failed());
    EXPECT_EQ(output.failure(), c.failure);
    EXPECT_FALSE(output.isOpen());
  }
  ScratchDir dir;
  FaultyDisk disk;
  EXPECT_TRUE(Folder(disk, "parts/of/it", Folder::Missing::kMake).isOpen());
  EXPECT_TRUE(isDirectory("parts/of/it"));
  const Folder missing(disk, "none", Folder::Missing::kLeave);
  EXPECT_TRUE(missing.isMissing());
  EXPECT_FALSE(dir.exists("none"));
  dir.write("file", "x");
  EXPECT_EQ(Folder(disk, "file/sub", Folder::Missing::kMake).failure(), "Not a directory");
}

}  // namespace
}  // namespace kestrin
