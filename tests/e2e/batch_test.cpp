// Kestrin as a plain command in a script: standard input and output are
// pipes, so nothing is drawn and nothing waits.  Standard output names the
// routine files written; standard error carries the messages.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/batch_run.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

std::string manyRoutines(int count) {
  std::string source;
  for (int i = 0; i < count; ++i)
    source += "SUB R" + std::to_string(i) + "\r\n  PRINT " + std::to_string(i) + "\r\nEND SUB\r\n";
  return source;
}

struct BatchCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out;  // every routine file written, one a line
  std::string err;  // the messages
};

constexpr const char* kSourceRule =
    "kestrin: a source name has at most 12 characters, only letters, digits, \".\" and \"_\", "
    "and ends in \".bas\"; rename the file or link it to such a name (ln -s)\n";
// A refused name: the name and why, then the rule.
std::string refused(const std::string& name, const std::string& why = "Bad File Name") {
  return "kestrin: " + name + ": " + why + "\n" + kSourceRule;
}
constexpr const char* kUnknownX = "kestrin: unknown option '-x'\nTry 'kestrin --help'.\n";

class BatchFormTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchFormTest, ReportsOnItsStreamsAndExitStatus) {
  const BatchCase& c = GetParam();
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");

  const BatchRun run = runBatch(dir.path(), c.args);

  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  // The pauses after the summary and the notices would take a second or
  // more: the batch form does not wait.
  EXPECT_TRUE(endedWithoutAPause(run, dir.path(), c.args));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, BatchFormTest,
    ::testing::Values(
        BatchCase{"AllRoutines", {"demo"}, 0,
                  "ShowMenu.bas\nPrintRep.bas\nBalance#.bas\nMax%.bas\n", ""},
        BatchCase{"OneRoutine", {"DEMO.BAS", "/max"}, 0, "Max%.bas\n", ""},
        // P stands in the first lines of PrintReport and of Balance# (dePosits).
        BatchCase{"TwoWanted", {"demo", "p"}, 0, "PrintRep.bas\nBalance#.bas\n", ""},
        BatchCase{"RoutineNotFound", {"demo", "/zzz"}, 1, "",
                  "kestrin: demo.bas: no SUB or FUNCTION holds ZZZ\n"},
        BatchCase{"MissingFile", {"nothere"}, 1, "",
                  "kestrin: nothere.bas: does not exist in this directory\n"},
        BatchCase{"NoBasInTheName", {"demo.txt"}, 1, "", refused("demo.txt", "Bad Filename")},
        BatchCase{"BadCharacter", {"de-mo"}, 1, "", refused("de-mo.bas")},
        BatchCase{"TooLong", {"abcdefghi.bas"}, 1, "", refused("abcdefghi.bas")},
        // Options.
        BatchCase{"UnknownOption", {"-x"}, 2, "", kUnknownX},
        BatchCase{"UnknownLongOption", {"--frobnicate", "demo"}, 2, "",
                  "kestrin: unknown option '--frobnicate'\nTry 'kestrin --help'.\n"},
        BatchCase{"UnknownOptionAfterTheName", {"demo", "-x"}, 2, "", kUnknownX},
        BatchCase{"LoneHyphen", {"-"}, 2, "",
                  "kestrin: unknown option '-'\nTry 'kestrin --help'.\n"},
        BatchCase{"DirectoryMissing", {"-C"}, 2, "",
                  "kestrin: option '-C' needs a directory\nTry 'kestrin --help'.\n"},
        BatchCase{"NoSuchDirectory", {"-C", "nowhere", "demo"}, 2, "",
                  "kestrin: nowhere: No such file or directory\n"},
        BatchCase{"NotADirectory", {"-C", "demo.bas", "demo"}, 2, "",
                  "kestrin: demo.bas: Not a directory\n"},
        // After "--" a leading hyphen is part of a name, which is refused
        // (source) or looked for (routine).
        BatchCase{"HyphenNameAfterTheEnd", {"--", "-x"}, 1, "", refused("-x.bas")},
        BatchCase{"HyphenRoutineAfterTheEnd", {"demo", "--", "-zz"}, 1, "",
                  "kestrin: demo.bas: no SUB or FUNCTION holds -ZZ\n"},
        BatchCase{"OptionsAroundTheTail", {"-C", ".", "demo", "--", "/max"}, 0, "Max%.bas\n",
                  ""},
        BatchCase{"NoTail", {}, 2, "",
                  "kestrin: needs a terminal, or a source file name to extract (see kestrin "
                  "--help)\n"},
        // An operand of --each that names nothing is refused, not asked
        // for (which would wait for ever for an answer).
        BatchCase{"EachWithAnEmptyName", {"--each", "demo", ""}, 1,
                  "ShowMenu.bas\nPrintRep.bas\nBalance#.bas\nMax%.bas\n",
                  "kestrin: '': names no source (an empty name, or blanks alone)\n"},
        BatchCase{"BlanksOnly", {" ", " "}, 2, "",
                  "kestrin: needs a terminal, or a source file name to extract (see kestrin "
                  "--help)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard output that cannot be written does not stop the work: every
// routine file is written whole, and then the failure is told and the
// run fails.  A reader that has gone is no reason to die of SIGPIPE.
TEST(BatchFormTest, AFailingStandardOutputIsToldAtTheEnd) {
  struct Case {
    Output output;
    const char* reason;
  };
  for (const Case c : {Case{Output::kFull, "No space left on device"}, Case{Output::kClosedPipe, "Broken pipe"}}) {
    ScratchDirectory dir;
    constexpr int kRoutines = 3000;  // names of more than one buffer of output
    dir.write("big.bas", manyRoutines(kRoutines));
    const BatchRun run = runBatch(dir.path(), {"big"}, c.output);
    EXPECT_EQ(run.status, 1) << c.reason << ": " << run.err;
    EXPECT_EQ(run.err, std::string("kestrin: standard output: ") + c.reason + "\n");
    int whole = 0;
    for (int i = 0; i < kRoutines; ++i) {
      const std::string name = "R" + std::to_string(i) + ".bas";
      if (dir.exists(name) && dir.read(name).find("End of Subroutine") != std::string::npos) ++whole;
    }
    EXPECT_EQ(whole, kRoutines) << c.reason;
  }
}

TEST(BatchFormTest, HelpAndVersionPrintPlainText) {
  ScratchDirectory dir;
  for (const char* flag : {"--version", "-V"}) {
    const BatchRun version = runBatch(dir.path(), {flag});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kestrin " KESTRIN_VERSION "\n") << flag;
    EXPECT_EQ(version.err, "");
  }
  for (const char* flag : {"--help", "-h"}) {
    const BatchRun help = runBatch(dir.path(), {flag});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: kestrin", 0), 0u) << help.out;
    EXPECT_EQ(help.out.find('\x1b'), std::string::npos) << "no escape sequences";
    EXPECT_EQ(help.err, "");
  }
}

// -C works in the directory named, as if Kestrin had been started there:
// the source is found and the routine files are written there, and a
// second -C goes on from the first.
TEST(BatchFormTest, WorksInTheDirectoryOfDashC) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir.path() / "a" / "b");
  std::filesystem::copy_file(KESTRIN_SOURCE_DIR "/demo/demo.bas", dir.path() / "a" / "b" / "demo.bas");

  const BatchRun run = runBatch(dir.path(), {"-C", "a", "-Cb", "demo", "/max"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Max%.bas\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a" / "b" / "Max%.bas"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Max%.bas"));
}

// A relative -o DIR is taken in -C's directory, as every name of the
// run is, and the names on standard output are relative to it too.
TEST(BatchFormTest, TheOutputDirectoryIsUnderTheDirectoryOfDashC) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir.path() / "a");
  std::filesystem::copy_file(KESTRIN_SOURCE_DIR "/demo/demo.bas", dir.path() / "a" / "demo.bas");

  const BatchRun run = runBatch(dir.path(), {"-C", "a", "-o", "parts", "demo", "/max"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "parts/Max%.bas\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a" / "parts" / "Max%.bas"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "parts"));
}

// Standard output that takes nothing (a full disk) is an error, not a
// success, whether it should get the routine file names or the help.
TEST(BatchFormTest, OutputThatCannotBeWrittenFails) {
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  for (const char* args : {"demo", "--help", "-V"}) {
    SCOPED_TRACE(args);
    const std::string command = "cd '" + dir.path().string() + "' && KESTRIN_SOUND=off '" +
                                KESTRIN_BINARY + "' " + args + " </dev/null >/dev/full 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(dir.read("err.txt").find("kestrin: standard output: No space left on device\n"),
              std::string::npos)
        << dir.read("err.txt");
  }
}

// A standard descriptor that the caller closed (>&-, <&-, 2>&-) is taken
// by nothing of the run: no routine file, directory or pipe of Kestrin's
// own stands in for it.  A closed standard output is told as a failure of
// standard output, and the run neither waits for ever on its own pipe nor
// writes names or messages into a routine file.
TEST(BatchFormTest, AClosedStandardDescriptorStandsForNothingElse) {
  struct Case {
    const char* redirections;
    const char* args;
    int status;
    const char* out;  // out.txt, when standard output goes there
    const char* err;  // err.txt, when standard error goes there
  };
  constexpr const char* kNames = "parts/ShowMenu.bas\nparts/PrintRep.bas\nparts/Balance#.bas\nparts/Max%.bas\n";
  constexpr const char* kMissing = "kestrin: nothere.bas: does not exist in this directory\n";
  const Case cases[] = {
      {">&- 2>err.txt", "-o parts demo", 1, "", "kestrin: standard output: Bad file descriptor\n"},
      {">&- 2>err.txt", "demo", 1, "", "kestrin: standard output: Bad file descriptor\n"},
      {"<&- >out.txt 2>err.txt", "-o parts --each demo nothere", 1, kNames, kMissing},
      {"2>&- >out.txt", "-o parts --each demo nothere", 1, kNames, ""},
      {"<&- >&- 2>&-", "-o parts --each demo nothere", 1, "", ""},
      {"<&- 2>&- >out.txt", "-o parts --each nothere demo", 1, kNames, ""},
      {">&- 2>err.txt", "--version", 1, "", "kestrin: standard output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " " + c.redirections);
    ScratchDirectory dir;
    dir.copyDemo("demo.bas");
    dir.write("out.txt", "");
    dir.write("err.txt", "");
    // timeout(1) ends a run that waits for ever (status 137).
    const std::string command = "cd '" + dir.path().string() + "' && KESTRIN_SOUND=off timeout -s KILL 10 '" +
                                KESTRIN_BINARY + "' " + c.args + " " + c.redirections;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << dir.read("err.txt");
    EXPECT_EQ(dir.read("out.txt"), c.out);
    EXPECT_EQ(dir.read("err.txt"), c.err);
    if (std::string(c.args) == "--version") continue;
    const std::string at = std::string(c.args).starts_with("-o") ? "parts/" : "";
    for (const char* name : {"ShowMenu.bas", "PrintRep.bas", "Balance#.bas", "Max%.bas"}) {
      ASSERT_TRUE(dir.exists(at + name)) << name;
      const std::string text = dir.read(at + name);
      EXPECT_TRUE(text.starts_with("'> ") && text.ends_with("<\r\n")) << name << ":\n" << text;
      EXPECT_EQ(text.find("kestrin"), std::string::npos) << name << ":\n" << text;
      EXPECT_EQ(text.find(".bas\n"), std::string::npos) << name << ":\n" << text;
    }
  }
}

// The way out that the refusal names: a link of an acceptable name.
TEST(BatchFormTest, ALinkGivesARefusedFileAnAcceptableName) {
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  std::filesystem::rename(dir.path() / "demo.bas", dir.path() / "my-long-program.bas");
  std::filesystem::create_symlink("my-long-program.bas", dir.path() / "myprog.bas");

  EXPECT_EQ(runBatch(dir.path(), {"my-long-program"}).status, 1);
  const BatchRun run = runBatch(dir.path(), {"myprog", "/max"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Max%.bas\n");
}

// The routine files are the same bytes whether Kestrin ran in a terminal
// or as a plain command.
TEST(BatchFormTest, WritesTheSameFilesAsATerminalRun) {
  ScratchDirectory batchDir;
  for (const char* name : {"demo.bas", "sorting.bas", "strings.bas"}) batchDir.copyDemo(name);

  std::map<std::string, std::string> terminalFiles;
  for (const char* source : {"demo", "sorting", "strings"}) {
    const BatchRun run = runBatch(batchDir.path(), {source});
    EXPECT_EQ(run.status, 0) << run.err;
  }

  for (const char* source : {"demo", "sorting", "strings"}) {
    ScratchDirectory termDir;
    termDir.copyDemo(std::string(source) + ".bas");
    SessionOptions options;
    options.args = {source};
    options.dir = termDir.path();
    PtySession session(options);
    const auto end = session.waitForExit();
    ASSERT_TRUE(end.has_value()) << session.screenDump();
    EXPECT_EQ(end->status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(termDir.path())) {
      const std::string name = entry.path().filename().string();
      if (name == std::string(source) + ".bas") continue;
      terminalFiles[name] = termDir.read(name);
    }
  }

  ASSERT_FALSE(terminalFiles.empty());
  for (const auto& [name, bytes] : terminalFiles) {
    ASSERT_TRUE(batchDir.exists(name)) << name;
    EXPECT_EQ(batchDir.read(name), bytes) << name;
  }
}

}  // namespace
}  // namespace kestrin::e2e
