#include "app/driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>

#include <string>
#include <vector>

#include "support/app_rig.h"
#include "support/faulty_disk.h"
#include "support/hang_deadline.h"

namespace kestrin::testing {
namespace {

using std::chrono::minutes;

const std::string kPrompt = "Enter Basic Program File Name to Print Subs & Functions: ";
const std::string kDemo = sourceText({"' a demo", "SUB Greet", "PRINT \"hello\"", "END SUB",
                                      "FUNCTION Twice (n)", "Twice = 2 * n", "END FUNCTION"});

void typeAt(AppRig& rig, const std::string& keys, Nanos at) {
  for (char c : keys) rig.keyboard.pressAt(Key(1, c), at);
}

struct DriverRig : AppRig {
  explicit DriverRig(bool monochrome = false) : AppRig(monochrome) { dir.write("demo.bas", kDemo); }
  // Keys typed one group a minute, from minute 1 on.
  ProgramEnd start(const std::vector<std::string>& args, const std::vector<std::string>& keys = {}) {
    for (std::size_t i = 0; i < keys.size(); ++i)
      typeAt(*this, keys[i], minutes(static_cast<int>(i) + 1));
    return runProgram(console, report, args);
  }
  bool menuShown() const { return display.lastShowing(21, 4, kPrompt) != nullptr; }
};

TEST(RunProgram, ExitStatuses) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::vector<std::string> keys;
    int status;
  };
  const Case cases[] = {
      {"quit at the menu", {}, {"q\r"}, 0},
      {"a tail of blanks shows the menu", {"  ", " "}, {"q\r"}, 0},
      {"extraction from the menu, then quit", {}, {"demo\r", "q\r"}, 0},
      {"command-line run", {"demo"}, {}, 0},
      {"command-line run, one routine", {"DEMO", "/greet"}, {}, 0},
      {"no routine in the file", {"plain"}, {}, 0},
      {"named routine not found", {"demo", "/nothere"}, {}, 1},
      {"file part without .bas", {"demo.txt"}, {}, 1},
      {"missing file on the command line", {"missing"}, {}, 1},
      {"blank in the command-line name", {"a", "b/c"}, {}, 1},
      {"bad character on the command line", {"bad$"}, {}, 1},
      {"name of nine characters at the menu", {}, {"abcdefghi\r"}, 1},
      {"break while typing", {}, {"de\x03", "x"}, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DriverRig rig;
    rig.dir.write("plain.bas", sourceText({"PRINT 1"}));
    const ProgramEnd end = rig.start(c.args, c.keys);
    EXPECT_EQ(end.exitStatus, c.status);
    EXPECT_EQ(end.signal, 0);
  }
}

TEST(RunProgram, CommandLineRunExtractsWithoutTheMenu) {
  DriverRig rig;
  const ProgramEnd end = rig.start({"Demo"});
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_FALSE(rig.menuShown());
  EXPECT_EQ(rig.report.files, (std::vector<std::string>{"Greet.bas", "Twice.bas"}));
  EXPECT_TRUE(rig.dir.exists("Greet.bas"));
  // The farewell's final screen.
  EXPECT_EQ(rowText(rig.screen(), 18, 23, 28), "Thank you for using KESTRIN!");
}

TEST(RunProgram, MenuComesBackAfterEachPieceOfWork) {
  DriverRig rig;
  // An extraction, then the routine names on the screen (a key ends that
  // listing), then quit.
  const ProgramEnd end = rig.start({}, {"demo\r", "l\r", "demo\r", "x", "q\r"});
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(rig.report.files, (std::vector<std::string>{"Greet.bas", "Twice.bas"}));
  EXPECT_TRUE(rig.keyboard.exhausted());
  EXPECT_EQ(rig.keyboard.starvedWaits(), 0);
}

TEST(RunProgram, ColourDisplayIsBlueFromTheFirstTitle) {
  DriverRig rig;
  rig.start({}, {"q\r"});
  const Screen* menu = rig.display.lastShowing(21, 4, kPrompt);
  ASSERT_NE(menu, nullptr);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(backgroundAt(*menu, row, col), 1) << row << "/" << col;
}

TEST(RunProgram, MonochromeDisplaySetsNoColourBeforeTheFarewell) {
  DriverRig rig(/*monochrome=*/true);
  rig.start({}, {"q\r"});
  ASSERT_TRUE(rig.menuShown());
  // Every screen up to the farewell's band.
  for (const Screen& screen : rig.display.screens) {
    if (rowText(screen, 18, 23, 5) == "Thank") break;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) ASSERT_EQ(screen.at(row, col).attr, 0x07);
  }
}

// Every line number that the trap can report, each with a failure in its
// stretch, in one table: the trap's row names the line of the stretch
// that failed (never that of a procedure calling it), and the farewell
// follows.  The stretches that hold no operation that can fail are not
// here: 10 (the driver's own statements), 300 (makeOutputName), 700
// (detectDisplay), 800, 820, 900, 910 and 950 (the name taken out of a
// routine's first line; the channel number of 950 fails only with 255
// files open), 1200 (parseCommandLine, whose one failing call is the
// notice, 1000), 1500 (the chime's fixed tones) and 1600 (cutAtBlank).
TEST(RunProgram, TrapReportsTheLineOfTheFailingStretch) {
  // What fails: the console's writing of `text` at `row`, `col` (error
  // 5), or, with `call` set, that disk call on a file whose name holds
  // `file`.
  struct Case {
    std::string where;
    int line;
    int error;
    int row;
    int col;
    std::string text;
    std::vector<std::string> args;
    std::vector<std::string> keys;
    std::vector<std::string> source = {};  // work.bas, when not empty
    std::optional<DiskCall> call = std::nullopt;
    std::string file = "";
    int systemError = 0;
  };
  const std::vector<std::string> kSubs = {"SUB Greet", "  a", "SUB Greeting", "  b", "END SUB"};
  const std::vector<std::string> kFunctions = {"FUNCTION Greet", "  a", "FUNCTION Greeting",
                                               "  b", "END FUNCTION"};
  std::vector<std::string> kLongBody = {"SUB Greet"};
  // More than a source's block of 1 MiB, from which the body goes to its
  // routine file before the block is filled anew.
  kLongBody.insert(kLongBody.end(), 30000, std::string(40, 'x'));
  kLongBody.push_back("END SUB");
  const Case cases[] = {
      {"farewell", 100, 5, 18, 23, "Thank", {}, {"q\r"}},
      {"name check: a directory", 200, 75, 0, 0, "", {"work"}, {}, {}, std::nullopt, "", 0},
      {"title", 400, 5, 3, 14, "Caldmere", {}, {}},
      {"directory listing", 500, 5, 14, 1, " Gathering", {}, {"\r"}},
      {"menu", 600, 5, 21, 4, "Enter Basic", {}, {}},
      {"FUNCTION's routine file opened", 850, 67, 0, 0, "", {"demo"}, {}, {}, DiskCall::Open,
       "Twice.bas", ENOSPC},
      {"SUB's routine file opened", 970, 67, 0, 0, "", {"demo"}, {}, {}, DiskCall::Open,
       "Greet.bas", ENOSPC},
      {"notice", 1000, 5, 18, 2, "Error Located", {"demo.txt"}, {}},
      {"extraction", 1300, 5, 18, 1, "Processing", {"demo"}, {}},
      {"named: the start", 1400, 5, 18, 1, "Processing", {"demo", "/greet"}, {}},
      {"named: a SUB cut short by the next", 1430, 61, 0, 0, "", {"work", "/greet"}, {}, kSubs,
       DiskCall::Close, "Greet.bas", EIO},
      {"named: END SUB", 1450, 61, 0, 0, "", {"demo", "/greet"}, {}, {}, DiskCall::Close,
       "Greet.bas", EIO},
      {"named: a FUNCTION cut short by the next", 1460, 61, 0, 0, "", {"work", "/greet"}, {},
       kFunctions, DiskCall::Close, "Greet.bas", EIO},
      {"named: END FUNCTION", 1470, 61, 0, 0, "", {"demo", "/twice"}, {}, {}, DiskCall::Close,
       "Twice.bas", EIO},
      {"named: the copy", 1480, 61, 0, 0, "", {"work", "/greet"}, {}, kLongBody, DiskCall::Write,
       "Greet.bas", EIO},
      {"named: the dot", 1490, 5, 18, 20, ".", {"demo", "/greet"}, {}},
      {"named: the outcome", 1495, 5, 18, 30, "* COMPLETED", {"demo", "/greet"}, {}},
      {"routine names on the screen", 1700, 5, 13, 1, " Processing", {}, {"l\r", "demo\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    DriverRig rig;
    if (c.line == 200) {
      ASSERT_EQ(mkdir("work.bas", 0755), 0);
    }
    if (!c.source.empty()) {
      std::string text;
      for (const std::string& line : c.source) text += line + "\r\n";
      rig.dir.write("work.bas", text);
    }
    FaultyDisk disk;
    if (c.call) disk.failOnce(*c.call, c.file, c.systemError);
    if (!c.text.empty()) rig.display.failOnce(c.error, c.row, c.col, c.text);
    for (std::size_t i = 0; i < c.keys.size(); ++i)
      typeAt(rig, c.keys[i], minutes(static_cast<int>(i) + 1));
    const ProgramEnd end = runProgram(rig.console, rig.report, c.args, disk);
    if (c.call) {
      EXPECT_TRUE(disk.failed());
    }
    EXPECT_EQ(end.exitStatus, 1);
    const std::string trapRow = "An error has occurred: # " + std::to_string(c.error) +
                                "  at line  " + std::to_string(c.line) + " ";
    EXPECT_NE(rig.display.lastShowing(20, 2, trapRow), nullptr) << trapRow;
    // The farewell follows the trap.
    EXPECT_EQ(rowText(rig.screen(), 18, 23, 28), "Thank you for using KESTRIN!");
  }
}

TEST(RunProgram, FailureInsideTheTrapEndsAtOnce) {
  DriverRig rig;
  rig.display.failOnce(5, 3, 14, "Caldmere");
  rig.display.failOnce(7, 20, 2, "An error");
  const ProgramEnd end = rig.start({});
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(end.signal, 0);
  // Nothing after the failing text: no numbers, no farewell band.
  EXPECT_EQ(trimmedRow(rig.screen(), 20), " An error has occurred: #");
  EXPECT_EQ(trimmedRow(rig.screen(), 18), "");
  EXPECT_TRUE(rig.report.messages.empty());
  EXPECT_TRUE(rig.console.cursor().visible);
}

TEST(RunProgram, FailingEndActionAtTheFarewellGoesToTheTrap) {
  DriverRig rig;
  bool failed = false;
  rig.console.registerEndAction([&] {
    if (!failed) {
      failed = true;
      throw BasicError(61);
    }
  });
  const ProgramEnd end = rig.start({}, {"q\r"});
  EXPECT_EQ(end.exitStatus, 1);
  ASSERT_NE(rig.display.lastShowing(20, 2, "An error has occurred: # 61  at line  100 "), nullptr);
}

TEST(RunProgram, FailingEndAfterAFailureInsideTheTrapStillEnds) {
  DriverRig rig;
  rig.console.registerEndAction([] { throw BasicError(61); });
  rig.display.failOnce(5, 3, 14, "Caldmere");
  rig.display.failOnce(7, 20, 2, "An error");
  const ProgramEnd end = rig.start({});
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(trimmedRow(rig.screen(), 18), "");
}

TEST(RunProgram, FilesStillOpenAreStoredWhenTheTrapEnds) {
  DriverRig rig;
  rig.dir.write("work.bas", sourceText({"SUB Inner", "A = 1", "B = 2", "END SUB"}));
  // The progress dot of the first routine fails while its file is open.
  rig.display.failOnce(5, 18, 21, ".");
  const ProgramEnd end = rig.start({"work"});
  EXPECT_EQ(end.exitStatus, 1);
  ASSERT_NE(rig.display.lastShowing(20, 2, "An error has occurred: # 5  at line  1300 "), nullptr);
  // The header written before the failure reached the file at the end.
  ASSERT_TRUE(rig.dir.exists("Inner.bas"));
  EXPECT_TRUE(rig.dir.read("Inner.bas").starts_with("'> "));
}

// A source name that leads to a named pipe, a device, a socket or a
// directory, typed at the menu, at the listing prompt or given on the
// command line: the length probe takes the first ones for absent files
// and fails on a directory; nothing waits for a writer to a pipe.
TEST(RunProgram, SourcesThatAreNoRegularFileAreRefused) {
  const std::string kAbsent = " does not exist in this directory";
  const std::string kDirectory = "An error has occurred: # 75  at line  200";
  const struct {
    const char* what;
    std::function<void()> make;  // makes "kind.bas"
    bool directory;
  } kinds[] = {
      {"named pipe", [] { ASSERT_EQ(mkfifo("kind.bas", 0644), 0); }, false},
      {"link to a pipe", [] {
         ASSERT_EQ(mkfifo("pipe", 0644), 0);
         ASSERT_EQ(symlink("pipe", "kind.bas"), 0);
       }, false},
      {"link to /dev/null", [] { ASSERT_EQ(symlink("/dev/null", "kind.bas"), 0); }, false},
      {"socket", [] {
         const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, "kind.bas");
         ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(sock);
       }, false},
      {"directory", [] { ASSERT_EQ(mkdir("kind.bas", 0755), 0); }, true},
      {"link to a directory", [] {
         ASSERT_EQ(mkdir("sub", 0755), 0);
         ASSERT_EQ(symlink("sub", "kind.bas"), 0);
       }, true},
  };
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> keys;
    bool asksAgain;  // the menu comes back after the message
  } ways[] = {
      {"menu", {}, {"KIND\r", "q\r"}, true},
      {"listing prompt", {}, {"l\r", "kind\r", "q\r"}, true},
      {"command line", {"kind"}, {}, false},
  };
  for (const auto& kind : kinds) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(kind.what) + " at the " + way.what);
      DriverRig rig;
      kind.make();
      auto run = std::async(std::launch::async, [&] { return rig.start(way.args, way.keys); });
      if (run.wait_for(kHangDeadline) != std::future_status::ready) {
        // It waits for a writer to the pipe: be one, so that the test can end.
        for (const char* pipe : {"kind.bas", "pipe"}) close(open(pipe, O_WRONLY | O_NONBLOCK));
        run.wait();
        ADD_FAILURE() << "the program waited";
        continue;
      }
      const ProgramEnd end = run.get();
      if (kind.directory) {
        EXPECT_EQ(end.exitStatus, 1);
        EXPECT_EQ(rig.report.messages, std::vector<std::string>{kDirectory});
        EXPECT_NE(rig.display.lastShowing(20, 2, kDirectory), nullptr);
      } else {
        EXPECT_EQ(end.exitStatus, way.asksAgain ? 0 : 1);
        EXPECT_EQ(rig.report.messages, std::vector<std::string>{"Error: kind.bas" + kAbsent});
        EXPECT_TRUE(rig.keyboard.exhausted());
      }
      EXPECT_TRUE(rig.report.files.empty());
    }
  }
}

// --each on a terminal: one summary for the run, the sources without a
// routine by name, the failures as many as fit and then how many more,
// every one also for standard error; the sources themselves neither pause
// nor chime.  A split into modules counts its module and main files.
TEST(RunOfSources, OnATerminalEndsInOneSummary) {
  for (const bool modules : {false, true}) {
    SCOPED_TRACE(modules ? "--modules" : "routine files");
    AppRig rig;
    rig.dir.write("a.bas", "SUB One\r\nEND SUB\r\nFUNCTION Two\r\nEND FUNCTION\r\n");
    rig.dir.write("b.bas", "PRINT 1\r\n");
    std::vector<std::string> args = {"a.bas", "b.bas"};
    for (int i = 1; i <= 8; ++i) args.push_back("gone" + std::to_string(i) + ".bas");
    Folder parts(systemDisk(), "parts", Folder::Missing::kMake);
    RunSettings settings;
    settings.each = true;
    settings.modules = modules;
    settings.output = &parts;
    const Nanos start = rig.clock.now();
    const ProgramEnd end = runProgram(rig.console, rig.report, args, systemDisk(), settings);
    EXPECT_EQ(end.exitStatus, 1);
    // Two module files and two main files, or two routine files.
    const std::string done = modules ? "4 files written" : "2 routine files written";
    const Screen* summary = rig.display.lastShowing(14, 2, "* COMPLETED!! * 10 sources, 2 routines, " + done);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(rowText(*summary, 15, 2, 42), "1 source without a SUB or FUNCTION: b.bas ");
    EXPECT_EQ(rowText(*summary, 16, 2, 17), "8 sources failed:");
    EXPECT_EQ(rowText(*summary, 17, 4, 44), "gone1.bas: does not exist in this directory ");
    EXPECT_EQ(rowText(*summary, 22, 4, 10), "gone6.bas:");
    EXPECT_EQ(rowText(*summary, 23, 4, 11), "and 2 more ");
    EXPECT_EQ(rig.report.closingLines.size(), 8u);
    // The title's chime, two clicks for the two routines, the summary's and
    // the farewell's chimes: no chime nor pause for any source.
    EXPECT_EQ(rig.speaker.tones.size(), 8u + 4u + 8u + 8u);
    EXPECT_LT(rig.clock.now() - start, std::chrono::seconds(5)) << "one pause of 3 s for the run";
  }
}

// A name the name rules refuse, in a run on one screen: said in the
// summary, with no notice's chime or pause of its own.
TEST(RunOfSources, ARefusedNameNeitherChimesNorPauses) {
  AppRig rig;
  rig.dir.write("a.bas", "SUB One\r\nEND SUB\r\n");
  RunSettings settings;
  settings.each = true;
  const Nanos start = rig.clock.now();
  const ProgramEnd end = runProgram(rig.console, rig.report, {"a.bas", "x*y"}, systemDisk(), settings);
  EXPECT_EQ(end.exitStatus, 1);
  const Screen* summary = rig.display.lastShowing(14, 2, "* COMPLETED!! * 2 sources, 1 routine");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(rowText(*summary, 17, 4, 22), "x*y.bas: Bad File Name");
  // The title's chime, one click, the summary's and the farewell's chimes.
  EXPECT_EQ(rig.speaker.tones.size(), 8u + 2u + 8u + 8u);
  EXPECT_LT(rig.clock.now() - start, std::chrono::seconds(4)) << "the summary's 3 s alone";
}

// An operand that names nothing (empty, blanks alone, cut to nothing by a
// CR) is a failure of the run, not a question of the menu's in the middle
// of it: nothing waits for a key, the other sources are done.
TEST(RunOfSources, AnOperandThatNamesNothingIsRefused) {
  AppRig rig;
  rig.dir.write("a.bas", "SUB One\r\nEND SUB\r\n");
  const std::vector<std::string> args = {"", "a.bas", "   ", "\rb.bas"};
  RunSettings settings;
  settings.each = true;
  const ProgramEnd end = runProgram(rig.console, rig.report, args, systemDisk(), settings);
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(rig.keyboard.starvedWaits(), 0);
  EXPECT_EQ(rig.report.files, std::vector<std::string>{"One.bas"});
  const std::string why = ": names no source (an empty name, or blanks alone)";
  EXPECT_EQ(rig.report.closingLines, (std::vector<std::string>{"''" + why, "'   '" + why, "'\rb.bas'" + why}));
  ASSERT_NE(rig.display.lastShowing(14, 2, "* COMPLETED!! * 4 sources, 1 routine, 1 routine file written"), nullptr);
}

// A source whose file an earlier source of the run opened already (the
// name given twice, a link to it, a hard link) is done once: said in one
// line, no failure, no second copy of any routine file, and --list lists
// its routines once; two files of the same text are both done.  With
// --modules there is one main file.  The summary on the screen tells it.
TEST(RunOfSources, TheSameFileTwiceIsDoneOnce) {
  const std::string kText = "SUB One\r\nEND SUB\r\nFUNCTION Two\r\nEND FUNCTION\r\n";
  const struct {
    const char* what;
    std::function<void()> make;  // "a.bas" stands; makes the second source
    std::string second;
    bool same;
  } rows[] = {
      {"the same name twice", [] {}, "a.bas", true},
      {"a symbolic link", [] { ASSERT_EQ(symlink("a.bas", "b.bas"), 0); }, "b.bas", true},
      {"a hard link", [] { ASSERT_EQ(link("a.bas", "b.bas"), 0); }, "b.bas", true},
      {"another file of the same text", [&] {
         const int fd = open("b.bas", O_WRONLY | O_CREAT | O_EXCL, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(write(fd, kText.data(), kText.size()), static_cast<ssize_t>(kText.size()));
         close(fd);
       }, "b.bas", false},
  };
  const struct {
    const char* what;
    Work work;
    bool modules;
  } works[] = {
      {"extraction", Work::kExtract, false},
      {"--list", Work::kListForScripts, false},
      {"--modules", Work::kExtract, true},
  };
  for (const auto& row : rows) {
    for (const auto& work : works) {
      SCOPED_TRACE(std::string(row.what) + ", " + work.what);
      AppRig rig;
      rig.dir.write("a.bas", kText);
      row.make();
      const std::string& second = row.second;
      Folder parts(systemDisk(), "parts", Folder::Missing::kMake);
      RunSettings settings;
      settings.each = true;
      settings.work = work.work;
      settings.modules = work.modules;
      settings.output = &parts;
      const ProgramEnd end = runProgram(rig.console, rig.report, {"a.bas", second}, systemDisk(), settings);
      EXPECT_EQ(end.exitStatus, 0);
      const std::vector<std::string> once =
          work.modules ? std::vector<std::string>{"a.bas", "One.bas", "Two.bas"}
                       : std::vector<std::string>{"One.bas", "Two.bas"};
      const std::vector<std::string> twice =
          work.modules ? std::vector<std::string>{"a.bas", "One.bas", "Two.bas", "b.bas", "One2.bas", "Two2.bas"}
                       : std::vector<std::string>{"One.bas", "Two.bas", "One2.bas", "Two2.bas"};
      // The routine files written, or those the listing names (its fifth
      // field), without their directory.
      std::vector<std::string> made;
      for (std::string line : work.work == Work::kListForScripts ? rig.report.listed : rig.report.files) {
        if (work.work == Work::kListForScripts)
          for (int field = 0; field < 4; ++field) line.erase(0, line.find('\t') + 1);
        line = line.substr(0, line.find('\t'));
        made.push_back(line.substr(line.rfind('/') + 1));
      }
      EXPECT_EQ(made, row.same ? once : twice);
      const std::vector<std::string> said = {second + ": the same file as a.bas, done once"};
      EXPECT_EQ(rig.report.closingLines, row.same ? said : std::vector<std::string>{});
      if (work.work == Work::kExtract) {
        const Screen* summary =
            rig.display.lastShowing(14, 2, row.same ? "* COMPLETED!! * 2 sources, 2 routines"
                                                    : "* COMPLETED!! * 2 sources, 4 routines");
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(rowText(*summary, 15, 2, 51),
                  row.same ? "1 source the same file as an earlier one, done once" : std::string(51, ' '));
      }
    }
  }
}

}  // namespace
}  // namespace kestrin::testing
