// kestrin --list as a script uses it: the routines on standard output, five
// fields apart by tabs, the messages on standard error after "kestrin: ",
// the exit status, and nothing written into the directory.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/batch_run.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

namespace fs = std::filesystem;

// Every entry of `dir` with its inode, size and time of change.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keyed by file name, so two snapshots compare equal whatever order the directory iterator,
  // which promises none, returned the entries in.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat info{};
    // lstat describes a symbolic link itself, not its target, so a link replaced by a regular file
    // shows up as a change too.
    lstat(entry.path().c_str(), &info);
    // The inode tells a file replaced under the same name from one left alone. The change time
    // moves even when a writer puts the size and the modification time back. The access time is
    // left out, since merely reading the source may move it. The nanoseconds are not padded with
    // zeros, which is enough for a comparison by equality.
    entries[entry.path().filename().string()] =
        std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + " " +
        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
        std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
  }
  return entries;
}

// One run of the program and all it must give back. `name` becomes part of the test's name, so it
// may hold only letters, digits and underscores; `out` and `err` are the complete text of each
// stream, not a part to search for.
struct ListCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;  // besides demo/demo.bas
  int status;
  const char* out;
  const char* err;
};

constexpr const char* kDemoRoutines =
    "ShowMenu\tSUB\t13\t18\tShowMenu.bas\n"
    "PrintReport\tSUB\t20\t24\tPrintRep.bas\n"
    "Balance#\tFUNCTION\t26\t28\tBalance#.bas\n"
    "Max%\tFUNCTION\t30\t32\tMax%.bas\n";

class ListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTest, ListsAndWritesNothing) {
  const ListCase& c = GetParam();
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
  // Taken once all the input files are in place, so any later difference comes from the run.
  const auto before = snapshot(dir.path());

  const BatchRun run = runBatch(dir.path(), c.args);

  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  // Equal maps mean that no entry was added, removed, replaced or rewritten.
  EXPECT_EQ(snapshot(dir.path()), before);
  // Nor does it wait anywhere.
  EXPECT_TRUE(endedWithoutAPause(run, dir.path(), c.args));
}

INSTANTIATE_TEST_SUITE_P(
    List, ListTest,
    ::testing::Values(
        ListCase{"AllRoutines", {"--list", "demo"}, {}, 0, kDemoRoutines, ""},
        ListCase{"OptionAfterTheTail", {"DEMO.BAS", "--list"}, {}, 0, kDemoRoutines, ""},
        ListCase{"NamedRoutine", {"--list", "demo", "/max"}, {}, 0,
                 "Max%\tFUNCTION\t30\t32\tMax%.bas\n", ""},
        ListCase{"TwoWanted", {"--list", "demo", "p"}, {}, 0,
                 "PrintReport\tSUB\t20\t24\tPrintRep.bas\n"
                 "Balance#\tFUNCTION\t26\t28\tBalance#.bas\n",
                 ""},
        // As the extraction: status 1 and one line.
        ListCase{"NamedRoutineNotFound", {"--list", "demo", "/zzz"}, {}, 1, "",
                 "kestrin: demo.bas: no SUB or FUNCTION holds ZZZ\n"},
        ListCase{"ForeignFileAtTheName",
                 {"--list", "h"},
                 {{"h.bas", "REM x\r\nSUB Hello (n)\r\n  PRINT n\r\nEND SUB\r\n"},
                  {"Hello.bas", "PRINT 1\r\n"}},
                 0,
                 "Hello\tSUB\t2\t4\tHello2.bas\n",
                 ""},
        ListCase{"AgreeingInEightCharacters",
                 {"--list", "p"},
                 {{"p.bas", "SUB PercolateDown\nEND SUB\nSUB PercolateUp (i)\nEND SUB\n"},
                  {"PERCOLAT.BAS", "'> SUB PercolateDown <\r\n"}},
                 0,
                 "PercolateDown\tSUB\t1\t2\tPERCOLAT.BAS\n"
                 "PercolateUp\tSUB\t3\t4\tPercola2.bas\n",
                 ""},
        ListCase{"Unended",
                 {"--list", "u"},
                 {{"u.bas", "SUB A\r\n  a\r\nFUNCTION B\r\n  b\r\n  c"}},
                 0,
                 "A\tSUB\t1\t2\tA.bas\nB\tFUNCTION\t3\t5\tB.bas\n",
                 ""},
        ListCase{"ControlBytesInTheName",
                 {"--list", "c"},
                 {{"c.bas", "SUB \x1b]0;owned\x07Go (x)\r\nEND SUB\r\n"}},
                 0,
                 "?]0;owned?Go\tSUB\t1\t2\t__0_owne.bas\n",
                 ""},
        ListCase{"NoRoutine",
                 {"--list", "r"},
                 {{"r.bas", "REM nothing\r\nSUBTOTAL = 1\r\n  DECLARE SUB A ()\r\n"}},
                 0,
                 "",
                 ""},
        ListCase{"SourceMissing", {"--list", "nothere"}, {}, 1, "",
                 "kestrin: nothere.bas: does not exist in this directory\n"},
        ListCase{"NameRefused", {"--list", "de-mo"}, {}, 1, "",
                 "kestrin: de-mo.bas: Bad File Name\n"
                 "kestrin: a source name has at most 12 characters, only letters, digits, \".\" "
                 "and \"_\", and ends in \".bas\"; rename the file or link it to such a name (ln "
                 "-s)\n"},
        ListCase{"NoBasInTheName", {"--list", "demo.txt"}, {}, 1, "",
                 "kestrin: demo.txt: Bad Filename\n"
                 "kestrin: a source name has at most 12 characters, only letters, digits, \".\" "
                 "and \"_\", and ends in \".bas\"; rename the file or link it to such a name (ln "
                 "-s)\n"},
        ListCase{"NoName", {"--list"}, {}, 2, "",
                 "kestrin: option '--list' needs a source name\nTry 'kestrin --help'.\n"},
        ListCase{"UnknownOption", {"--list", "demo", "-x"}, {}, 2, "",
                 "kestrin: unknown option '-x'\nTry 'kestrin --help'.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A source that is there but cannot be read: the trap's message.
TEST(ListTest, SourceThatIsADirectory) {
  ScratchDirectory dir;
  // The name passes the rules for source names and the entry exists, so the run gets as far as
  // reading it.
  fs::create_directory(dir.path() / "d.bas");
  const BatchRun run = runBatch(dir.path(), {"--list", "d"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // Only the prefix is compared; the wording of the message is left open here.
  EXPECT_EQ(run.err.rfind("kestrin: ", 0), 0u) << run.err;
}

// As many routines as the extraction takes, and then its error 6.
TEST(ListTest, TheRoutineAfterThe32767thEndsTheListing) {
  ScratchDirectory dir;
  std::string source;
  // One routine more than 32767, the largest signed 16-bit number. Each source line opens a
  // routine and none is ended, so routine n both begins and ends on line n, which gives R32767 the
  // line number 32767 twice.
  for (int i = 1; i <= 32768; ++i) source += "SUB R" + std::to_string(i) + "\r\n";
  dir.write("big.bas", source);
  const BatchRun run = runBatch(dir.path(), {"--list", "big"});
  EXPECT_EQ(run.status, 1);
  // The routines before the failing one are still listed, one line each; the error does not hold
  // them back.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 32767);
  EXPECT_NE(run.out.find("R32767\tSUB\t32767\t32767\tR32767.bas\n"), std::string::npos);
  EXPECT_EQ(run.err, "kestrin: big.bas: Overflow (error 6 at line 1700)\n");
}

TEST(ListTest, OutputThatCannotBeWrittenFails) {
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  // Writing to /dev/full fails with "No space left on device". Standard error goes to a file in
  // the scratch directory, where it can be read afterwards. The single quotes keep paths with
  // spaces whole, but a path holding a single quote would break the command.
  const std::string command = "cd '" + dir.path().string() + "' && '" + KESTRIN_BINARY +
                              "' --list demo </dev/null >/dev/full 2>err.txt";
  const int status = std::system(command.c_str());
  // WEXITSTATUS means something only after a normal exit. The shell passes on the status of its
  // last command, here the program's, or that of a failed cd.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(dir.read("err.txt"), "kestrin: standard output: No space left on device\n");
}

// A reader that has gone (`kestrin --list big | head -n 1` once head has
// ended) ends the listing at once and quietly: killed by SIGPIPE, as ls
// or grep are, with nothing said.  The extraction goes on instead (see
// the batch form's tests).
TEST(ListTest, AReaderThatHasGoneEndsItQuietly) {
  ScratchDirectory dir;
  std::string source;
  for (int i = 0; i < 3000; ++i)
    source += "SUB R" + std::to_string(i) + "\r\nEND SUB\r\n";
  dir.write("big.bas", source);
  const BatchRun run = runBatch(dir.path(), {"--list", "big"}, Output::kClosedPipe);
  EXPECT_EQ(run.signal, SIGPIPE) << run.status << ": " << run.err;
  EXPECT_EQ(run.err, "");
}

// On a terminal the listing draws nothing either: its lines are all that
// shows, and the screen is never taken over.
TEST(ListTest, DrawsNothingOnATerminal) {
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  SessionOptions options;
  options.args = {"--list", "demo", "/max"};
  options.dir = dir.path();
  PtySession s(options);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
  // The tabs move the cursor to columns 9, 17 and 25.
  EXPECT_EQ(s.rowText(1), "Max%    FUNCTION        30      32      Max%.bas") << s.screenDump();
  // No prompt, message or farewell may follow the one line of the listing.
  for (int row = 2; row <= s.rows(); ++row) EXPECT_EQ(s.rowText(row), "") << s.screenDump();
  // Looks back over what was shown during the run, as a screen switched over and back again would
  // leave no trace at the end.
  EXPECT_FALSE(s.everShowed([](const TerminalView& v) { return v.altScreen(); }));
  EXPECT_EQ(s.bells(), 0);
  // The fifth field only names the file that an extraction would write.
  EXPECT_FALSE(dir.exists("Max%.bas"));
}

}  // namespace
}  // namespace kestrin::e2e
