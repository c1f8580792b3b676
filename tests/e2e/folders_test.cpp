// Whole folders and trees of programs from a shell: sources named as
// given (paths, long names, DOS names with "-" or "#", either letter
// case), the output directory, several sources in one run, and the
// second operand that is a source and not a routine name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/batch_run.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

namespace fs = std::filesystem;

// The folder of programs: routines of different programs that share
// their first 8 characters, sources in a subdirectory, names that the
// source name rules refuse, and two files that differ in letter case.
const std::map<std::string, std::string> kPrograms = {
    {"a.bas", "SUB Center (t$)\r\n  PRINT \"a\"\r\nEND SUB\r\nSUB Alpha\r\nEND SUB\r\n"},
    {"b.bas", "SUB Center (t$)\r\n  PRINT \"b\"\r\nEND SUB\r\nFUNCTION Beta%\r\nEND FUNCTION\r\n"},
    {"games/GORILLA.BAS", "SUB Banana\r\n  PRINT 1\r\nEND SUB\r\n"},
    {"3D-KREIS.BAS", "SUB Kreis\r\nEND SUB\r\n"},
    {"space_invaders.bas", "SUB Ship\r\nEND SUB\r\n"},
    {"nibbles.bas", "SUB Small\r\nEND SUB\r\n"},
    {"NIBBLES.BAS", "SUB Big\r\nEND SUB\r\n"},
    {"empty.bas", ""},
    {"games/tab\there.bas", "SUB T\r\nEND SUB\r\n"},
    // A line longer than BASIC's longest string: error 5 in the trap.
    {"long.bas", "SUB Long\r\n" + std::string(40000, 'x') + "\r\nEND SUB\r\n"},
};

void writePrograms(const ScratchDirectory& dir) {
  for (const auto& [name, text] : kPrograms) {
    fs::create_directories((dir.path() / name).parent_path());
    dir.write(name, text);
  }
}

const std::string kRule =
    "kestrin: a source name has at most 12 characters, only letters, digits, \".\" and \"_\", "
    "and ends in \".bas\"; rename the file or link it to such a name (ln -s)\n";

struct FolderCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

class FolderCommandTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderCommandTest, SaysOnItsStreamsAndExitStatus) {
  const FolderCase& c = GetParam();
  ScratchDirectory dir;
  writePrograms(dir);
  const BatchRun run = runBatch(dir.path(), c.args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  if (c.args.front() == "--list") return;
  // Every name on standard output opens from the current directory.
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    const std::string file = run.out.substr(start, end - start);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / file)) << file;
    start = end + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, FolderCommandTest,
    ::testing::Values(
        // Sources named as given.
        FolderCase{"Path", {"games/GORILLA.BAS"}, 0, "Banana.bas\n", ""},
        FolderCase{"DotSlashAndRoutine", {"./a.bas", "/alpha"}, 0, "Alpha.bas\n", ""},
        FolderCase{"DosNameWithHyphen", {"3D-KREIS.BAS"}, 0, "Kreis.bas\n", ""},
        FolderCase{"LongName", {"space_invaders.bas"}, 0, "Ship.bas\n", ""},
        FolderCase{"UpperCaseBesideLowerCase", {"NIBBLES.BAS"}, 0, "Big.bas\n", ""},
        FolderCase{"NameRulesAsBefore", {"nibbles"}, 0, "Small.bas\n", ""},
        FolderCase{"NoRoutines", {"empty.bas"}, 0, "", "kestrin: empty.bas: no SUB or FUNCTION found\n"},
        FolderCase{"PathThatIsNoFile", {"games/nothere.bas"}, 1, "",
                   "kestrin: games/nothere.bas: No such file or directory\n"},
        FolderCase{"DirectoryByTheNameRules", {"games"}, 1, "",
                   "kestrin: games.bas: does not exist in this directory\n"},
        FolderCase{"PathToADirectory", {"./games"}, 1, "",
                   "kestrin: ./games: Is a directory\n"},
        // The output directory.
        FolderCase{"OutputMadeWithParents", {"-o", "parts/a", "a"}, 0,
                   "parts/a/Center.bas\nparts/a/Alpha.bas\n", ""},
        FolderCase{"OutputExisting", {"--output=games/", "a"}, 0,
                   "games/Center.bas\ngames/Alpha.bas\n", ""},
        FolderCase{"OutputNamedLikeTheSource", {"-o", "games", "games/GORILLA.BAS"}, 0,
                   "games/Banana.bas\n", ""},
        FolderCase{"OutputNotADirectory", {"-o", "a.bas", "b"}, 2, "",
                   "kestrin: a.bas: Not a directory\n"},
        FolderCase{"OutputUnderAFile", {"-o", "a.bas/x", "b"}, 2, "",
                   "kestrin: a.bas/x: Not a directory\n"},
        // The listing makes nothing, not even the directory.
        FolderCase{"ListNamesTheOutput", {"--list", "-o", "p", "b", "beta"}, 0,
                   "Beta%\tFUNCTION\t4\t5\tp/Beta%.bas\n", ""},
        FolderCase{"ListShowsATabOfTheOutputAsAQuestionMark", {"--list", "-o", "p\tq", "b", "beta"}, 0,
                   "Beta%\tFUNCTION\t4\t5\tp?q/Beta%.bas\n", ""},
        // Several sources in one run.
        FolderCase{"EachWithoutSources", {"--each", "-o", "p"}, 2, "",
                   "kestrin: option '--each' needs a source name\nTry 'kestrin --help'.\n"},
        // The listing of several sources: a sixth field names the source
        // as the run takes it, and the fifth the file --each would write.
        FolderCase{"ListEach", {"--list", "--each", "a.bas", "b.bas"}, 0,
                   "Center\tSUB\t1\t3\tCenter.bas\ta.bas\nAlpha\tSUB\t4\t5\tAlpha.bas\ta.bas\n"
                   "Center\tSUB\t1\t3\tCenter2.bas\tb.bas\nBeta%\tFUNCTION\t4\t5\tBeta%.bas\tb.bas\n",
                   ""},
        FolderCase{"ListEachGoesOnPastAMissingSource",
                   {"--list", "--each", "-o", "p", "a", "nothere", "games/GORILLA.BAS"}, 1,
                   "Center\tSUB\t1\t3\tp/Center.bas\ta.bas\nAlpha\tSUB\t4\t5\tp/Alpha.bas\ta.bas\n"
                   "Banana\tSUB\t1\t3\tp/Banana.bas\tgames/GORILLA.BAS\n",
                   "kestrin: nothere.bas: does not exist in this directory\n"},
        FolderCase{"ListEachShowsATabInASourceAsAQuestionMark", {"--list", "--each", "games/tab\there.bas"}, 0,
                   "T\tSUB\t1\t2\tT.bas\tgames/tab?here.bas\n", ""},
        FolderCase{"EachNumbersAClash", {"--each", "a.bas", "b.bas"}, 0,
                   "Center.bas\nAlpha.bas\nCenter2.bas\nBeta%.bas\n", ""},
        // A file named twice (as a name and as a path to it) is done once.
        FolderCase{"EachTheSameFileTwice", {"--each", "a", "./a.bas", "b"}, 0,
                   "Center.bas\nAlpha.bas\nCenter2.bas\nBeta%.bas\n",
                   "kestrin: ./a.bas: the same file as a, done once\n"},
        FolderCase{"ListEachTheSameFileTwice", {"--list", "--each", "a.bas", "a.bas"}, 0,
                   "Center\tSUB\t1\t3\tCenter.bas\ta.bas\nAlpha\tSUB\t4\t5\tAlpha.bas\ta.bas\n",
                   "kestrin: a.bas: the same file as a.bas, done once\n"},
        FolderCase{"EachMissingAmongOthers", {"--each", "-o", "p", "a", "nothere", "b"}, 1,
                   "p/Center.bas\np/Alpha.bas\np/Center2.bas\np/Beta%.bas\n",
                   "kestrin: nothere.bas: does not exist in this directory\n"},
        // A source that fails in the trap: its routine file in work is
        // named DIR/NAME as incomplete, and the later sources are done.
        FolderCase{"EachGoesOnPastATrappedSource", {"--each", "-o", "p", "a", "long", "b"}, 1,
                   "p/Center.bas\np/Alpha.bas\np/Long.bas\np/Center2.bas\np/Beta%.bas\n",
                   "kestrin: long.bas: Illegal function call (error 5 at line 1300)\n"
                   "kestrin: p/Long.bas is incomplete: the run ended while it was being written\n"},
        FolderCase{"EachRefusedNameAmongOthers", {"--each", "de-mo", "games/GORILLA.BAS"}, 1,
                   "Banana.bas\n", "kestrin: de-mo.bas: Bad File Name\n" + kRule},
        // A name's escape bytes never reach the terminal that shows the
        // message: a directory of untrusted names cannot steer it.
        FolderCase{"EscapeBytesInMissingNames",
                   {"--each", "x\033]0;title\007.bas", "games/\033[2J.bas", "b"}, 1,
                   "Center.bas\nBeta%.bas\n",
                   "kestrin: x?]0;title?.bas: Bad File Name\n" + kRule +
                       "kestrin: games/?[2J.bas: No such file or directory\n"},
        FolderCase{"EachDirectoryAmongOthers", {"--each", "games/", "b"}, 1,
                   "Center.bas\nBeta%.bas\n", "kestrin: games/: Is a directory\n"},
        // The second operand that names a source.
        FolderCase{"SecondOperandIsASource", {"a", "b"}, 2, "",
                   "kestrin: b: is a source file here, not a routine name: use --each to split "
                   "several sources, or /b for the routines whose first line holds B\n"},
        FolderCase{"SecondOperandAfterTheEnd", {"--", "a.bas", "B.BAS"}, 2, "",
                   "kestrin: B.BAS: is a source file here, not a routine name: use --each to "
                   "split several sources, or /B for the routines whose first line holds B\n"},
        FolderCase{"SecondOperandIsAPath", {"a", "games/GORILLA.BAS"}, 2, "",
                   "kestrin: games/GORILLA.BAS: is a source file, not a routine name: use --each "
                   "to split several sources\n"},
        FolderCase{"SlashMakesItARoutine", {"a", "/b"}, 0, "Center.bas\nAlpha.bas\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten programs whose routines clash in their first 8 characters (Center
// in every one, ReportHeader beside ReportHeading, PrintReport): every
// routine of every program must come out, byte for byte, whether the
// folder is split by one --each run into one directory or by a loop of
// single runs, each into a directory of its own.
struct ClashingFolder {
  std::vector<std::string> sources;
  std::multiset<std::string> routineFiles;  // every routine file's bytes

  explicit ClashingFolder(const ScratchDirectory& dir) {
    for (int p = 1; p <= 10; ++p) {
      const std::string n = std::to_string(p);
      const std::string name = "prog" + n + ".bas";
      std::string text = "REM program " + n + "\r\n";
      for (const std::string routine :
           {"SUB Center (row%, t$)", "SUB ReportHeader", "SUB ReportHeading", "FUNCTION PrintReport$"}) {
        const bool sub = routine.starts_with("SUB");
        const std::string body = "  PRINT \"" + routine + " of " + n + "\"\r\n";
        text += routine + "\r\n" + body + (sub ? "END SUB" : "END FUNCTION") + "\r\n";
        routineFiles.insert("'> " + routine + " <\r\n\r\n" + body +
                            (sub ? "'>  End of Subroutine  <\r\n" : "'>  End of Function  <\r\n"));
      }
      dir.write(name, text);
      sources.push_back(name);
    }
  }
};

std::multiset<std::string> filesUnder(const fs::path& top) {
  std::multiset<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    found.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return found;
}

TEST(ClashingFolder, EachKeepsEveryRoutine) {
  ScratchDirectory dir;
  const ClashingFolder folder(dir);
  std::vector<std::string> args = {"--each", "-o", "parts"};
  args.insert(args.end(), folder.sources.begin(), folder.sources.end());
  const BatchRun run = runBatch(dir.path(), args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(filesUnder(dir.path() / "parts"), folder.routineFiles);
  // One line on standard output for each file, each under its own name.
  std::set<std::string> named;
  for (std::size_t at = 0, end; at < run.out.size(); at = end + 1) {
    end = run.out.find('\n', at);
    named.insert(run.out.substr(at, end - at));
  }
  EXPECT_EQ(named.size(), folder.routineFiles.size());
  EXPECT_TRUE(named.contains("parts/Center10.bas")) << run.out;
}

// The listing of the folder names the files that --each then writes, in
// the same order, numbered names across the programs included.
TEST(ClashingFolder, ListWithEachNamesTheFilesEachWrites) {
  ScratchDirectory dir;
  const ClashingFolder folder(dir);
  std::vector<std::string> args = {"--each", "-o", "parts"};
  args.insert(args.end(), folder.sources.begin(), folder.sources.end());
  std::vector<std::string> listArgs = args;
  listArgs.insert(listArgs.begin(), "--list");
  const BatchRun listed = runBatch(dir.path(), listArgs);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_FALSE(fs::exists(dir.path() / "parts"));
  const BatchRun run = runBatch(dir.path(), args);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string predicted;
  int lines = 0;
  for (std::size_t at = 0, end; at < listed.out.size(); at = end + 1, ++lines) {
    end = listed.out.find('\n', at);
    const std::string line = listed.out.substr(at, end - at);
    const std::size_t sixth = line.rfind('\t');
    const std::size_t fifth = line.rfind('\t', sixth - 1);
    predicted += line.substr(fifth + 1, sixth - fifth - 1) + "\n";
    EXPECT_EQ(line.substr(sixth + 1), folder.sources[static_cast<std::size_t>(lines / 4)]);
  }
  EXPECT_EQ(lines, 40);
  EXPECT_EQ(predicted, run.out);
}

TEST(ClashingFolder, ALoopOverOutputDirectoriesKeepsEveryRoutine) {
  ScratchDirectory dir;
  const ClashingFolder folder(dir);
  // for f in *.bas; do kestrin -o "split/${f%.*}" "$f"; done
  const std::string command = "cd '" + dir.path().string() + "' && for f in *.bas; do KESTRIN_SOUND=off '" +
                              KESTRIN_BINARY + "' -o \"split/${f%.*}\" \"$f\" </dev/null >/dev/null || exit 1; done";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(filesUnder(dir.path() / "split"), folder.routineFiles);
  EXPECT_TRUE(fs::exists(dir.path() / "split" / "prog3" / "ReportH2.bas"));
}

// On a terminal the run shows one screen and one summary; a source that
// cannot be read is said there, the next one is still done, and the shell
// is told once the terminal is given back.
TEST(EachOnATerminal, ShowsEverySourceAndGoesOnPastAMissingOne) {
  ScratchDirectory dir;
  writePrograms(dir);
  SessionOptions options;
  options.dir = dir.path();
  options.args = {"--each", "-o", "parts", "a.bas", "nothere", "b.bas"};
  PtySession s(options);
  ASSERT_TRUE(s.waitForText(14, 2, "* COMPLETED!! * 3 sources, ")) << s.screenDump();
  // The summary's rows may reach the screen in more than one write.
  EXPECT_TRUE(s.waitForText(16, 2, "1 source failed:")) << s.screenDump();
  EXPECT_TRUE(s.waitForText(17, 4, "nothere.bas: does not exist in this directory")) << s.screenDump();
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 1);
  bool said = false;
  for (int row = 1; row <= s.rows(); ++row)
    said = said || s.rowText(row) == "kestrin: nothere.bas: does not exist in this directory";
  EXPECT_TRUE(said) << s.screenDump();
  EXPECT_EQ(dir.read("parts/Center.bas"),
            "'> SUB Center (t$) <\r\n\r\n  PRINT \"a\"\r\n'>  End of Subroutine  <\r\n");
  EXPECT_EQ(dir.read("parts/Center2.bas"),
            "'> SUB Center (t$) <\r\n\r\n  PRINT \"b\"\r\n'>  End of Subroutine  <\r\n");
  EXPECT_FALSE(dir.exists("Center.bas"));
}

// The menu's extractions write into the output directory too.
TEST(EachOnATerminal, TheMenuWritesIntoTheOutputDirectory) {
  ScratchDirectory dir;
  writePrograms(dir);
  SessionOptions options;
  options.dir = dir.path();
  options.args = {"-o", "parts"};
  PtySession s(options);
  const auto atMenu = [&] {
    return s.text(21, 4, 12) == "Enter Basic " && s.text(21, 61, 20) == std::string(20, ' ');
  };
  ASSERT_TRUE(s.waitForKeyWait(atMenu)) << s.screenDump();
  s.send("b\r");
  ASSERT_TRUE(s.waitForText(18, 30, "* COMPLETED!! *")) << s.screenDump();
  ASSERT_TRUE(s.waitForKeyWait(atMenu)) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
  EXPECT_TRUE(dir.exists("parts/Center.bas"));
  EXPECT_TRUE(dir.exists("parts/Beta%.bas"));
  EXPECT_FALSE(dir.exists("Center.bas"));
}

// find -execdir from a script: each program is named "./NAME.BAS" in its
// own directory, and its routine files go beside it.
TEST(FindExecdir, SplitsEveryProgramOfATree) {
  ScratchDirectory dir;
  fs::create_directories(dir.path() / "games" / "old");
  dir.write("MAIN.BAS", "SUB Top\r\nEND SUB\r\n");
  dir.write("games/GORILLA.BAS", "SUB Banana\r\n  PRINT 1\r\nEND SUB\r\n");
  dir.write("games/old/3D-KREIS.BAS", "SUB Kreis\r\nEND SUB\r\nSUB Banana\r\nEND SUB\r\n");
  const std::string script = "cd '" + dir.path().string() + "' && PATH='" +
                             fs::path(KESTRIN_BINARY).parent_path().string() +
                             "':\"$PATH\" KESTRIN_SOUND=off find . -name '*.BAS' -execdir kestrin {} "
                             "\\; </dev/null >out.txt 2>err.txt";
  ASSERT_EQ(std::system(script.c_str()), 0);
  EXPECT_EQ(dir.read("err.txt"), "");
  const std::string out = dir.read("out.txt");
  for (const char* name : {"Top.bas", "Banana.bas", "Kreis.bas"})
    EXPECT_NE(out.find(std::string(name) + "\n"), std::string::npos) << out;
  EXPECT_TRUE(dir.exists("Top.bas"));
  EXPECT_TRUE(dir.exists("games/Banana.bas"));
  EXPECT_TRUE(dir.exists("games/old/Kreis.bas"));
  EXPECT_TRUE(dir.exists("games/old/Banana.bas"));
  EXPECT_FALSE(dir.exists("Banana.bas"));
}

}  // namespace
}  // namespace kestrin::e2e
