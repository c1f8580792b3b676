// The folder: what stands at a name, the guarded open that replaces a
// file only after judging it on its open descriptor, the snapshot of the
// names, and a reading of the directory that fails at once or midway.
#include "files/folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "basic/basic_text.h"
#include "support/error_of.h"
#include "support/faulty_disk.h"
#include "support/hang_deadline.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using testing::DiskCall;
using testing::FaultyDisk;
using testing::errorOf;
using testing::ScratchDir;

const Folder::InUse kNoneInUse = [](const FileIdentity&) { return false; };

FileIdentity identityOf(const char* path) {
  struct stat info;
  EXPECT_EQ(lstat(path, &info), 0) << path;
  return {info.st_dev, info.st_ino};
}

// What stands at a name, each kind of thing that can stand there set up
// in a fresh directory.
TEST(FolderExamine, TellsWhatStandsAtANameWithoutTouchingIt) {
  using Kind = FileFacts::Kind;
  const struct {
    const char* what;
    std::function<void(ScratchDir&)> setUp;
    const char* asked;
    std::optional<Kind> kind;  // nullopt: nothing there
    const char* name;          // as it stands
    std::int64_t size;
    std::int64_t links;
    std::string head;  // of the first 3 bytes
  } cases[] = {
      {"nothing", [](ScratchDir&) {}, "none.bas", std::nullopt, "", 0, 0, ""},
      {"a routine file", [](ScratchDir& d) { d.write("R.bas", "'> SUB R <\r\n"); }, "r.BAS",
       Kind::Regular, "R.bas", 12, 1, "'> "},
      {"a short file", [](ScratchDir& d) { d.write("s.bas", "ab"); }, "s.bas", Kind::Regular,
       "s.bas", 2, 1, "ab"},
      {"an empty file", [](ScratchDir& d) { d.write("e.bas", ""); }, "e.bas", Kind::Regular,
       "e.bas", 0, 1, ""},
      {"a file of two links",
       [](ScratchDir& d) { d.write("a.bas", "xyz!"); ASSERT_EQ(link("a.bas", "b.bas"), 0); },
       "b.bas", Kind::Regular, "b.bas", 4, 2, "xyz"},
      {"a symbolic link",
       [](ScratchDir& d) { d.write("t.bas", "x"); ASSERT_EQ(symlink("t.bas", "l.bas"), 0); },
       "l.bas", Kind::SymbolicLink, "l.bas", 5, 1, ""},
      {"a directory", [](ScratchDir&) { ASSERT_EQ(mkdir("d.bas", 0755), 0); }, "d.bas",
       Kind::Other, "d.bas", -1, -1, ""},
      {"a named pipe", [](ScratchDir&) { ASSERT_EQ(mkfifo("p.bas", 0644), 0); }, "p.bas",
       Kind::Other, "p.bas", 0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    c.setUp(dir);
    Folder folder(systemDisk());
    auto facts = std::async(std::launch::async, [&] { return folder.examine(c.asked, 3); });
    ASSERT_EQ(facts.wait_for(testing::kHangDeadline), std::future_status::ready) << "it waited";
    const std::optional<FileFacts> seen = facts.get();
    ASSERT_EQ(seen.has_value(), c.kind.has_value());
    if (!seen) {
      EXPECT_FALSE(dir.exists(c.asked));  // looking made nothing
      continue;
    }
    EXPECT_EQ(seen->kind, *c.kind);
    EXPECT_EQ(seen->name, c.name);
    if (c.size >= 0) {
      EXPECT_EQ(seen->size, c.size);
    }
    if (c.links >= 0) {
      EXPECT_EQ(seen->links, c.links);
    }
    EXPECT_EQ(seen->head, c.head);
    EXPECT_EQ(seen->identity, identityOf(c.name));
    EXPECT_EQ(seen->writable, *c.kind == Kind::Regular);
  }
}

TEST(FolderExamine, RefusedNameIsError64AndAMissingFolderHoldsNothing) {
  ScratchDir dir;
  dir.write("a.bas", "x");
  Folder here(systemDisk());
  EXPECT_EQ(errorOf([&] { here.examine("sub/a.bas", 3); }), 64);
  EXPECT_EQ(errorOf([&] { here.examine("a;b", 3); }), 64);
  Folder missing(systemDisk(), "none", Folder::Missing::kLeave);
  ASSERT_TRUE(missing.isMissing());
  EXPECT_EQ(missing.examine("a.bas", 3), std::nullopt);
  EXPECT_FALSE(dir.exists("none"));
}

TEST(FolderExamine, AFileThatMayOnlyBeReadIsNotWritable) {
  if (geteuid() == 0) GTEST_SKIP() << "as root (run as nobody): root may write any file";
  ScratchDir dir;
  dir.write("ro.bas", "'> x");
  ASSERT_EQ(chmod("ro.bas", 0444), 0);
  const auto facts = Folder(systemDisk()).examine("ro.bas", 3);
  ASSERT_TRUE(facts);
  EXPECT_FALSE(facts->writable);
  EXPECT_EQ(facts->head, "'> ");
}

TEST(FolderShown, ANameAsTheUserReachesIt) {
  ScratchDir dir;
  EXPECT_EQ(Folder(systemDisk()).shown("A.bas"), "A.bas");
  EXPECT_EQ(Folder(systemDisk(), "out", Folder::Missing::kMake).shown("A.bas"), "out/A.bas");
  EXPECT_EQ(Folder(systemDisk(), "out/", Folder::Missing::kMake).shown("A.bas"), "out/A.bas");
}

// The guarded open: what it does to what stands at the name, and what it
// gives back.
TEST(FolderOpenToReplace, JudgesWhatStandsThereOnItsOwnDescriptor) {
  const struct {
    const char* what;
    std::function<void(ScratchDir&)> setUp;
    bool inUse;
    bool mayReplace;
    bool opened;
    std::string after;  // what the name holds afterwards ("-": nothing stands there)
  } cases[] = {
      {"nothing there: made", [](ScratchDir&) {}, false, true, true, ""},
      {"nothing there, refused: nothing made", [](ScratchDir&) {}, false, false, false, "-"},
      {"a routine file: cut back to its head",
       [](ScratchDir& d) { d.write("R.bas", "'> SUB R <\r\nold\r\n"); }, false, true, true, "'> "},
      {"another file: emptied", [](ScratchDir& d) { d.write("R.bas", "text"); }, false, true, true,
       ""},
      {"refused: kept", [](ScratchDir& d) { d.write("R.bas", "text"); }, false, false, false,
       "text"},
      {"the program's own: kept", [](ScratchDir& d) { d.write("R.bas", "text"); }, true, true,
       false, "text"},
      {"a link: neither it nor its target touched",
       [](ScratchDir& d) { d.write("t.txt", "kept"); ASSERT_EQ(symlink("t.txt", "R.bas"), 0); },
       false, true, false, "kept"},
      {"a directory: left", [](ScratchDir&) { ASSERT_EQ(mkdir("R.bas", 0755), 0); }, false, true,
       false, "-"},
      {"a named pipe: left, without waiting",
       [](ScratchDir&) { ASSERT_EQ(mkfifo("R.bas", 0644), 0); }, false, true, false, "-"},
  };
  for (bool snapshot : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (snapshot ? ", snapshot held" : ""));
      ScratchDir dir;
      c.setUp(dir);
      Folder folder(systemDisk());
      if (snapshot) {
        ASSERT_TRUE(folder.takeSnapshot());
      }
      int asked = 0;
      const Folder::InUse inUse = [&](const FileIdentity&) { return c.inUse; };
      const Folder::MayReplace mayReplace = [&](const std::optional<FileFacts>&) {
        ++asked;
        return c.mayReplace;
      };
      auto open = std::async(std::launch::async,
                             [&] { return folder.openToReplace("r.bas", "'> ", Provenance{}, inUse, mayReplace); });
      ASSERT_EQ(open.wait_for(testing::kHangDeadline), std::future_status::ready) << "it waited";
      const std::optional<OpenedFile> opened = open.get();
      EXPECT_EQ(opened.has_value(), c.opened);
      const std::string name = dir.exists("R.bas") ? "R.bas" : "r.bas";
      if (opened) {
        EXPECT_EQ(opened->name, name);
        EXPECT_EQ(opened->identity, identityOf(name.c_str()));
        EXPECT_EQ(opened->size, static_cast<std::int64_t>(c.after.size()));
        EXPECT_NE(fcntl(opened->fd, F_GETFL) & O_ACCMODE, O_RDONLY);  // open for writing
        close(opened->fd);
        EXPECT_EQ(dir.read(name), c.after);
        EXPECT_EQ(asked, 1);
        continue;
      }
      struct stat info;
      if (c.after == "-") {
        EXPECT_TRUE(lstat("r.bas", &info) != 0 || !S_ISREG(info.st_mode));
      } else {
        EXPECT_EQ(dir.read(name), c.after);
      }
    }
  }
}

// A file made at the name after the snapshot was taken, by someone else:
// the exclusive create refuses it, and the next ask opens it and looks.
TEST(FolderOpenToReplace, AFileMadeMeanwhileIsNeverReplacedUnseen) {
  ScratchDir dir;
  Folder folder(systemDisk());
  ASSERT_TRUE(folder.takeSnapshot());
  dir.write("New.bas", "someone's");
  std::vector<bool> seen;  // whether each judgement saw a file
  const Folder::MayReplace mayReplace = [&](const std::optional<FileFacts>& facts) {
    seen.push_back(facts.has_value());
    return !facts;  // only where nothing stands
  };
  EXPECT_FALSE(folder.openToReplace("New.bas", "'> ", Provenance{}, kNoneInUse, mayReplace));
  EXPECT_FALSE(folder.openToReplace("New.bas", "'> ", Provenance{}, kNoneInUse, mayReplace));
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_EQ(dir.read("New.bas"), "someone's");
}

TEST(FolderOpenToReplace, AFolderThatMayNotBeWrittenIsAnError) {
  if (geteuid() == 0) GTEST_SKIP() << "as root (run as nobody): root may write any directory";
  ScratchDir dir;
  ASSERT_EQ(chmod(".", 0555), 0);
  const auto yes = [](const std::optional<FileFacts>&) { return true; };
  EXPECT_EQ(errorOf([&] { Folder(systemDisk()).openToReplace("a.bas", "", Provenance{}, kNoneInUse, yes); }), 75);
  ASSERT_EQ(chmod(".", 0755), 0);
}

TEST(FolderOpenToWrite, EmptiesOnlyARegularFileNotInUse) {
  ScratchDir dir;
  dir.write("Out.txt", "old");
  Folder folder(systemDisk());
  EXPECT_EQ(errorOf([&] {
              folder.openToWrite("out.txt", [](const FileIdentity&) { return true; });
            }),
            55);
  EXPECT_EQ(dir.read("Out.txt"), "old");
  const OpenedFile opened = folder.openToWrite("out.txt", kNoneInUse);
  EXPECT_EQ(opened.name, "Out.txt");
  EXPECT_EQ(opened.size, 0);
  close(opened.fd);
  EXPECT_EQ(dir.read("Out.txt"), "");
}

TEST(FolderOpenToRead, GivesBackTheFileItOpened) {
  ScratchDir dir;
  dir.write("SRC.BAS", "text");
  Folder folder(systemDisk());
  const OpenedFile opened = folder.openToRead("src.bas");
  EXPECT_EQ(opened.name, "SRC.BAS");
  EXPECT_EQ(opened.size, 4);
  EXPECT_EQ(opened.identity, identityOf("SRC.BAS"));
  close(opened.fd);
  EXPECT_EQ(errorOf([&] { folder.openToRead("none.bas"); }), 53);
  // As given: no letter case applies.
  EXPECT_EQ(errorOf([&] { folder.openPathToRead("./src.bas"); }), 53);
  const OpenedFile given = folder.openPathToRead("./SRC.BAS");
  EXPECT_EQ(given.name, "./SRC.BAS");
  close(given.fd);
}

// The snapshot answers from one reading: the folder's own files are
// known at once, others' changes only after it is forgotten.
TEST(FolderSnapshot, OneReadingKeptCurrentByTheFoldersOwnFiles) {
  ScratchDir dir;
  dir.write("FIRST.BAS", "x");
  FaultyDisk disk;
  Folder folder(disk);
  ASSERT_TRUE(folder.takeSnapshot());
  EXPECT_EQ(disk.directoryReadings(), 1);
  dir.write("LATER.BAS", "x");  // someone else's
  const OpenedFile made = folder.openToWrite("Mine.bas", kNoneInUse);
  folder.noteWritten(made);
  close(made.fd);
  EXPECT_EQ(folder.examine("first.bas", 0)->name, "FIRST.BAS");
  EXPECT_EQ(folder.examine("later.bas", 0), std::nullopt);  // unseen
  const auto yes = [](const std::optional<FileFacts>&) { return true; };
  const std::optional<OpenedFile> mine = folder.openToReplace("MINE.BAS", "", Provenance{}, kNoneInUse, yes);
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->name, "Mine.bas");
  close(mine->fd);
  EXPECT_EQ(disk.directoryReadings(), 1);
  folder.forgetSnapshot();
  EXPECT_EQ(folder.examine("later.bas", 0)->name, "LATER.BAS");
}

// A reading that fails, at once or midway through the entries: the
// snapshot holds none (never a part of the names taken for all of them),
// names are then looked up as they come, and without a descriptor or
// memory left it is an error; the listing gives no names and the reason,
// never a listing that quietly lacks some.
TEST(FolderReading, AReadingThatFailsAtOnceOrMidwayIsNoReading) {
  const struct {
    const char* what;
    DiskCall call;
    int error;
    int after;        // entries read before the failure
    int errorNumber;  // of the snapshot; 0: none held, and no error
  } cases[] = {
      {"the open refused", DiskCall::OpenDirectory, EACCES, 0, 0},
      {"no descriptor left", DiskCall::OpenDirectory, EMFILE, 0, 67},
      {"no memory left", DiskCall::OpenDirectory, ENOMEM, 0, kOutOfMemory},
      {"the first entry", DiskCall::ReadDirectory, EIO, 0, 0},
      {"midway", DiskCall::ReadDirectory, EIO, 3, 0},
      {"midway, no memory left", DiskCall::ReadDirectory, ENOMEM, 3, kOutOfMemory},
      {"at the last entry", DiskCall::ReadDirectory, ENOENT, 6, 0},  // ".", "..", four files
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const char* name : {"A.BAS", "B.BAS", "C.BAS", "D.BAS"}) dir.write(name, "x");
    {
      SCOPED_TRACE("the snapshot");
      FaultyDisk disk;
      disk.failOnce(c.call, ".", c.error, c.after);
      Folder folder(disk);
      bool held = true;
      EXPECT_EQ(errorOf([&] { held = folder.takeSnapshot(); }), c.errorNumber);
      EXPECT_TRUE(disk.failed());
      EXPECT_FALSE(folder.holdsSnapshot());
      if (c.errorNumber == 0) {
        EXPECT_FALSE(held);
      }
      // Every name is still found, each looked up as it comes.
      for (const char* name : {"a.bas", "b.bas", "c.bas", "d.bas"}) {
        const auto facts = folder.examine(name, 0);
        ASSERT_TRUE(facts) << name;
        EXPECT_EQ(lowerCased(facts->name), name);
      }
    }
    {
      SCOPED_TRACE("the listing");
      FaultyDisk disk;
      disk.failOnce(c.call, ".", c.error, c.after);
      const DirectoryReading reading = Folder(disk).regularFileNames();
      EXPECT_TRUE(disk.failed());
      EXPECT_EQ(reading.error, c.error);
      EXPECT_TRUE(reading.names.empty());
      // The next reading, the fault spent, finds them all.
      EXPECT_EQ(Folder(disk).regularFileNames().names.size(), 4u);
    }
  }
}

// The listing of the regular files is one reading of the directory.
TEST(FolderListing, OneReadingOfTheRegularFiles) {
  ScratchDir dir;
  for (int i = 0; i < 50; ++i) dir.write("f" + std::to_string(i) + ".bas", "x");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  FaultyDisk disk;
  const DirectoryReading reading = Folder(disk).regularFileNames();
  EXPECT_EQ(reading.error, 0);
  EXPECT_EQ(reading.names.size(), 50u);
  EXPECT_EQ(disk.directoryReadings(), 1);
}

}  // namespace
}  // namespace kestrin
