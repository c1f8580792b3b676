// Nothing lost between runs: a folder split however the shell cuts the
// work (xargs, one program after the other, runs at once into one
// directory, a list of thousands of names) keeps every routine, whole,
// while a program split again refreshes its own routine files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/batch_run.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

namespace fs = std::filesystem;

// Program n: a SUB Center that every program has, one routine of its own,
// and `lines` body lines in its Center (so that programs differ in length).
std::string program(int n, int lines = 1) {
  std::string text = "REM program " + std::to_string(n) + "\r\nSUB Center (t$)\r\n";
  for (int i = 0; i < lines; ++i) text += "  PRINT \"center of " + std::to_string(n) + "\"\r\n";
  text += "END SUB\r\nFUNCTION Own" + std::to_string(n) + "%\r\n  Own" + std::to_string(n) + "% = 1\r\nEND FUNCTION\r\n";
  return text;
}

// The routine files program n gives.
std::multiset<std::string> routinesOf(int n, int lines = 1) {
  std::string center = "'> SUB Center (t$) <\r\n\r\n";
  for (int i = 0; i < lines; ++i) center += "  PRINT \"center of " + std::to_string(n) + "\"\r\n";
  center += "'>  End of Subroutine  <\r\n";
  const std::string own = "Own" + std::to_string(n) + "%";
  return {center, "'> FUNCTION " + own + " <\r\n\r\n  " + own + " = 1\r\n'>  End of Function  <\r\n"};
}

// Every .bas file's bytes under `top` but the sources (named p*.bas).
std::multiset<std::string> routineFilesUnder(const fs::path& top) {
  std::multiset<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.starts_with("p") || !name.ends_with(".bas")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    found.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return found;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs `script` in `dir` with build/kestrin on the PATH; its exit status.
int shell(const fs::path& dir, const std::string& script) {
  const std::string command = "cd " + quoted(dir) + " && PATH=" + quoted(fs::path(KESTRIN_BINARY).parent_path()) +
                              ":\"$PATH\" KESTRIN_SOUND=off; export PATH KESTRIN_SOUND; " + script;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// xargs cuts a list into several runs: each later run keeps the earlier
// runs' routine files, whatever the cut.
TEST(RunsOneAfterAnother, XargsIntoOneDirectoryKeepsEveryRoutine) {
  for (const char* cut : {"-n1", "-n2"}) {
    SCOPED_TRACE(cut);
    ScratchDirectory dir;
    std::multiset<std::string> expected;
    for (int n = 1; n <= 5; ++n) {
      dir.write("p" + std::to_string(n) + ".bas", program(n));
      expected.merge(routinesOf(n));
    }
    ASSERT_EQ(shell(dir.path(), std::string("printf 'p1.bas\\0p2.bas\\0p3.bas\\0p4.bas\\0p5.bas\\0' | xargs -0 ") +
                                    cut + " kestrin --each -o parts >out.txt 2>err.txt"),
              0);
    EXPECT_EQ(dir.read("err.txt"), "");
    EXPECT_EQ(routineFilesUnder(dir.path() / "parts"), expected);
    EXPECT_TRUE(dir.exists("parts/Center5.bas"));
  }
}

// Two programs of one folder split one after the other, each beside
// itself: the second keeps the first one's Center.bas.  Split again,
// each program refreshes its own routine files and makes no new one.
TEST(RunsOneAfterAnother, TwoProgramsInTheirFolderAndEachOfThemAgain) {
  ScratchDirectory dir;
  dir.write("p1.bas", program(1));
  dir.write("p2.bas", program(2));
  EXPECT_EQ(runBatch(dir.path(), {"p1"}).out, "Center.bas\nOwn1%.bas\n");
  EXPECT_EQ(runBatch(dir.path(), {"p2"}).out, "Center2.bas\nOwn2%.bas\n");
  std::multiset<std::string> expected = routinesOf(1);
  expected.merge(routinesOf(2));
  EXPECT_EQ(routineFilesUnder(dir.path()), expected);

  // Both edited, and split again in the other order: refreshed in place.
  dir.write("p1.bas", program(1, 3));
  dir.write("p2.bas", program(2, 2));
  EXPECT_EQ(runBatch(dir.path(), {"p2"}).out, "Center2.bas\nOwn2%.bas\n");
  EXPECT_EQ(runBatch(dir.path(), {"./p1.bas"}).out, "Center.bas\nOwn1%.bas\n");
  expected = routinesOf(1, 3);
  expected.merge(routinesOf(2, 2));
  EXPECT_EQ(routineFilesUnder(dir.path()), expected);
  EXPECT_FALSE(dir.exists("Center3.bas"));
}

// A routine file copied by plain cp keeps no record of its source: it is
// replaced as before, and has its record from then on.
TEST(RunsOneAfterAnother, ACopiedRoutineFileIsReplacedAndGivenItsRecord) {
  ScratchDirectory dir;
  dir.write("p1.bas", program(1));
  dir.write("p2.bas", program(2));
  fs::create_directory(dir.path() / "a");
  ASSERT_EQ(runBatch(dir.path(), {"-o", "a", "p1"}).status, 0);
  ASSERT_EQ(shell(dir.path(), "cp a/Center.bas Center.bas"), 0);
  EXPECT_EQ(runBatch(dir.path(), {"p2"}).out, "Center.bas\nOwn2%.bas\n");
  EXPECT_EQ(runBatch(dir.path(), {"p1"}).out, "Center2.bas\nOwn1%.bas\n");
}

// kestrin --each main.bas Center.bas, where Center.bas is a routine file
// the user made a program of: main's Center never goes over it, wherever
// it stands in the list, and it is split too.
TEST(EachOverItsSources, AnEditedRoutineFileAmongTheSources) {
  const std::string edited = "'> SUB Center <\r\n\r\nSUB Center\r\n  PRINT \"edited\"\r\nEND SUB\r\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool first;  // the edited file split first
  } cases[] = {
      {"the edited file last", {"--each", "main.bas", "Center.bas"}, false},
      {"the edited file first", {"--each", "Center.bas", "main.bas"}, true},
      {"by the name rules, in other letters", {"--each", "main", "center"}, false},
  };
  for (const auto& [what, args, first] : cases) {
    SCOPED_TRACE(what);
    ScratchDirectory dir;
    dir.write("main.bas", "SUB Center\r\n  PRINT \"main\"\r\nEND SUB\r\n");
    dir.write("Center.bas", edited);
    const BatchRun run = runBatch(dir.path(), args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Center2.bas\nCenter3.bas\n");
    EXPECT_EQ(dir.read("Center.bas"), edited);
    const std::string fromEdited = "'> SUB Center <\r\n\r\n  PRINT \"edited\"\r\n'>  End of Subroutine  <\r\n";
    const std::string fromMain = "'> SUB Center <\r\n\r\n  PRINT \"main\"\r\n'>  End of Subroutine  <\r\n";
    EXPECT_EQ(dir.read("Center2.bas"), first ? fromEdited : fromMain);
    EXPECT_EQ(dir.read("Center3.bas"), first ? fromMain : fromEdited);
  }
}

// Thousands of programs in a tree, named by find -print0 into one run:
// every routine kept, a name that cannot be read said, the others done.
TEST(SourceList, ThousandsOfNamesFromFindInOneRun) {
  constexpr int kPrograms = 3000;
  ScratchDirectory dir;
  std::multiset<std::string> expected;
  for (int n = 1; n <= kPrograms; ++n) {
    const std::string sub = "games/" + std::to_string(n % 10);
    fs::create_directories(dir.path() / sub);
    dir.write(sub + "/p" + std::to_string(n) + ".bas", program(n));
    expected.merge(routinesOf(n));
  }
  ASSERT_EQ(shell(dir.path(), "{ find games -name '*.bas' -print0; printf 'games/gone.bas\\0'; } | "
                              "kestrin --files0-from=- -o parts >out.txt 2>err.txt; echo $? >status.txt"),
            0);
  EXPECT_EQ(dir.read("status.txt"), "1\n");
  EXPECT_EQ(dir.read("err.txt"), "kestrin: games/gone.bas: No such file or directory\n");
  EXPECT_EQ(routineFilesUnder(dir.path() / "parts"), expected);
  EXPECT_TRUE(dir.exists("parts/Cent3000.bas"));
  const std::string out = dir.read("out.txt");
  EXPECT_EQ(static_cast<int>(std::count(out.begin(), out.end(), '\n')), 2 * kPrograms);

  // The same list from a file, split again: every file refreshed in
  // place, none made anew.
  ASSERT_EQ(shell(dir.path(), "find games -name '*.bas' -print0 >list && kestrin --files0-from=list -o parts "
                              ">/dev/null 2>err.txt"),
            0);
  EXPECT_EQ(dir.read("err.txt"), "");
  EXPECT_EQ(routineFilesUnder(dir.path() / "parts"), expected);
  EXPECT_FALSE(dir.exists("parts/Cent3001.bas"));
}

// --- Runs at once --------------------------------------------------------

// The system call a process waits in (from /proc/PID/syscall), -1 when
// it runs or cannot be told, or has ended.
long waitingIn(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long call = -1;
  if (!(in >> call)) return -1;
  return call;
}

// The one kestrin process started by this test process, other than
// `other` (0: none); 0 when there is none yet.
pid_t kestrinChild(pid_t other) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || line.find("(kestrin)") == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    std::istringstream rest(line.substr(close + 2));
    rest >> state >> ppid;
    const pid_t pid = std::stoi(name);
    if (ppid == getpid() && pid != other) return pid;
  }
  return 0;
}

// Two runs of one program into one directory, the first held in the
// write of its Center.bas (by a seam preloaded into it) after it has cut
// the file back, while the program is edited longer and run again.  The
// second waits for the first to finish its files: Center.bas ends whole,
// the second run's, never the first run's routine with the second run's
// tail behind it.
TEST(RunsAtOnce, ARunWaitsForTheOneWritingItsDirectory) {
  ScratchDirectory dir;
  dir.write("p1.bas", program(1, 1));
  ASSERT_EQ(runBatch(dir.path(), {"-o", "parts", "p1"}).status, 0);
  ASSERT_EQ(mkfifo((dir.path() / "go").c_str(), 0600), 0);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> held = {
      "/usr/bin/env",
      "LD_PRELOAD=" KESTRIN_HOLD_WRITE_LIB,
      "KESTRIN_HOLD_NAME=/parts/Center.bas",
      "KESTRIN_HOLD_SIGN=" + (dir.path() / "held").string(),
      "KESTRIN_HOLD_GO=" + (dir.path() / "go").string(),
      std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
  BatchRun first;
  std::thread firstRun([&] { first = runBatch(dir.path(), {"-o", "parts", "p1"}, Output::kPipe, held); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!dir.exists("held") && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(dir.exists("held"));
  const pid_t firstPid = kestrinChild(0);

  // Edited as an editor saves, a new file renamed over the old one: the
  // first run reads on in the file it opened.
  dir.write("p1.new", program(1, 40));
  fs::rename(dir.path() / "p1.new", dir.path() / "p1.bas");
  BatchRun second;
  std::thread secondRun([&] { second = runBatch(dir.path(), {"-o", "parts", "p1"}); });
  // The second run waits for the directory (in flock), or, were it not
  // held, would have ended by now.
  pid_t secondPid = 0;
  bool waits = false;
  while (!waits && std::chrono::steady_clock::now() < deadline) {
    if (secondPid == 0) secondPid = kestrinChild(firstPid);
    waits = secondPid != 0 && waitingIn(secondPid) == SYS_flock;
    std::this_thread::yield();
  }
  EXPECT_TRUE(waits);
  { std::ofstream let(dir.path() / "go"); }
  firstRun.join();
  secondRun.join();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(routineFilesUnder(dir.path() / "parts"), routinesOf(1, 40));
}

// A run of several sources again, its sources in another order or with
// a source added among them: every routine file is refreshed by its own
// source, whatever number it has, and no new numbered file is made (an
// earlier source of the run that passed over another source's file did
// not make the run jump over it for that source too).  --list --each
// names the same files beforehand.
TEST(EachOverItsSources, AgainInAnotherOrderRefreshesEachSourcesOwnFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // the run before
    std::vector<std::string> again;
    std::vector<std::string> files;   // Center.bas, Center2.bas, ... : whose
  };
  const Case cases[] = {
      {"Reversed", {"a.bas", "b.bas", "c.bas"}, {"c.bas", "b.bas", "a.bas"}, {"a", "b", "c"}},
      {"OneAdded", {"a.bas", "c.bas"}, {"a.bas", "b.bas", "c.bas"}, {"a", "c", "b"}},
      {"OneAddedFirst", {"b.bas", "c.bas"}, {"a.bas", "b.bas", "c.bas"}, {"b", "c", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    for (const char* n : {"a", "b", "c"})
      dir.write(std::string(n) + ".bas", std::string("SUB Center\r\n  PRINT \"") + n + "\"\r\nEND SUB\r\n");
    std::vector<std::string> args = {"--each", "-o", "parts"};
    std::vector<std::string> before = args;
    before.insert(before.end(), c.before.begin(), c.before.end());
    ASSERT_EQ(runBatch(dir.path(), before).status, 0);
    std::vector<std::string> again = args;
    again.insert(again.end(), c.again.begin(), c.again.end());
    std::vector<std::string> list = {"--list"};
    list.insert(list.end(), again.begin(), again.end());
    const BatchRun listed = runBatch(dir.path(), list);
    const BatchRun run = runBatch(dir.path(), again);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string names;
    for (std::size_t at = 0; at < listed.out.size();) {
      const std::size_t end = listed.out.find('\n', at);
      const std::string line = listed.out.substr(at, end - at);
      names += line.substr(line.find("parts/")).substr(0, line.find('\t', line.find("parts/")) - line.find("parts/")) + "\n";
      at = end + 1;
    }
    EXPECT_EQ(run.out, names) << "--list --each named others";
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() / "parts")) {
      (void)entry;
      ++count;
    }
    EXPECT_EQ(count, c.files.size());
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      const std::string file = "parts/Center" + (i == 0 ? std::string() : std::to_string(i + 1)) + ".bas";
      ASSERT_TRUE(dir.exists(file)) << file;
      EXPECT_NE(dir.read(file).find("PRINT \"" + c.files[i] + "\""), std::string::npos) << file << ":\n" << dir.read(file);
    }
  }
}

// On a terminal, a run that waits for another run's hold of its output
// directory says so on the screen at once (instead of a screen left
// blank while it waits), and the words go once the directory is its own.
TEST(RunsAtOnce, ARunOnATerminalSaysWhatItWaitsFor) {
  for (const bool current : {false, true}) {
    SCOPED_TRACE(current ? "the current directory" : "-o parts");
    ScratchDirectory dir;
    dir.write("p1.bas", program(1));
    fs::create_directories(dir.path() / "parts");
    // The other run's hold: this test's own.
    const int other = open((dir.path() / (current ? "." : "parts")).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    SessionOptions options;
    options.dir = dir.path();
    options.args = current ? std::vector<std::string>{"p1"} : std::vector<std::string>{"-o", "parts", "p1"};
    PtySession s(options);
    const std::string words = current ? "Waiting for another run to finish writing into this directory"
                                      : "Waiting for another run to finish writing into parts/";
    EXPECT_TRUE(s.waitForText(19, 1, words)) << s.screenDump();
    EXPECT_TRUE(s.text(18, 1, 19) == "Processing p1.bas  ") << s.screenDump();
    flock(other, LOCK_UN);
    close(other);
    EXPECT_TRUE(s.waitUntil([&] { return s.rowText(19).find("Waiting") == std::string::npos; })) << s.screenDump();
    const auto end = s.waitForExit();
    ASSERT_TRUE(end.has_value()) << s.screenDump();
    EXPECT_EQ(end->status, 0);
    EXPECT_EQ(routineFilesUnder(dir.path() / (current ? "." : "parts")), routinesOf(1));
  }
}

// A script that keeps other runs out by holding the output directory
// itself (flock(1), which hands its descriptor to the command it starts)
// runs Kestrin under that hold: the run works under it instead of
// waiting for it forever, and leaves it to the script, which still holds
// the directory afterwards (another try is refused: status 7).
TEST(RunsAtOnce, ARunUnderTheCallersOwnHoldOfItsDirectory) {
  const struct {
    const char* held;
    std::vector<std::string> args;
    const char* output;
  } cases[] = {
      {"parts", {"-o", "parts", "p1"}, "parts"},
      {".", {"p1"}, "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    ScratchDirectory dir;
    dir.write("p1.bas", program(1));
    fs::create_directories(dir.path() / c.output);
    const std::string script =
        std::string("\"$0\" \"$@\" || exit; flock -n -E 7 ") + c.held + " true; [ $? = 7 ]";
    const BatchRun run =
        runBatch(dir.path(), c.args, Output::kPipe, {"/usr/bin/flock", c.held, "/bin/sh", "-c", script});
    EXPECT_FALSE(run.killedAtDeadline);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(routineFilesUnder(dir.path() / c.output), routinesOf(1));
  }
}

// Many tries, free to overlap as they come: two programs, and one program
// twice, into one directory at once.  Every file is whole and nothing is
// lost.
TEST(RunsAtOnce, ManyFreeTriesLeaveEveryFileWhole) {
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    ScratchDirectory dir;
    dir.write("p1.bas", program(1, 200));
    dir.write("p2.bas", program(2, 3));
    BatchRun runs[3];
    std::thread one([&] { runs[0] = runBatch(dir.path(), {"-o", "parts", "p1"}); });
    std::thread two([&] { runs[1] = runBatch(dir.path(), {"-o", "parts", "p2.bas"}); });
    std::thread three([&] { runs[2] = runBatch(dir.path(), {"-o", "parts", "./p1.bas"}); });
    one.join();
    two.join();
    three.join();
    for (const BatchRun& run : runs) EXPECT_EQ(run.status, 0) << run.err;
    std::multiset<std::string> expected = routinesOf(1, 200);
    expected.merge(routinesOf(2, 3));
    EXPECT_EQ(routineFilesUnder(dir.path() / "parts"), expected);
  }
}

}  // namespace
}  // namespace kestrin::e2e
