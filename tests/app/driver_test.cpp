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

#include <string>
#include <vector>

#include "support/app_rig.h"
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

// Failures met in different procedures: the trap's row names the line of
// the stretch that failed.
TEST(RunProgram, TrapReportsTheLineOfTheFailingStretch) {
  struct Case {
    std::string where;
    int row;
    int col;
    std::string text;
    std::vector<std::string> args;
    std::vector<std::string> keys;
    std::string trapRow;
  };
  const Case cases[] = {
      {"title", 3, 14, "Caldmere", {}, {}, "An error has occurred: # 5  at line  400 "},
      {"menu", 21, 4, "Enter Basic", {}, {}, "An error has occurred: # 5  at line  600 "},
      {"farewell", 18, 23, "Thank", {}, {"q\r"}, "An error has occurred: # 5  at line  100 "},
      {"extraction", 18, 1, "Processing", {"demo"}, {}, "An error has occurred: # 5  at line  1300 "},
      {"notice", 18, 2, "Error Located", {"demo.txt"}, {}, "An error has occurred: # 5  at line  1000 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    DriverRig rig;
    rig.display.failOnce(5, c.row, c.col, c.text);
    const ProgramEnd end = rig.start(c.args, c.keys);
    EXPECT_EQ(end.exitStatus, 1);
    ASSERT_NE(rig.display.lastShowing(20, 2, c.trapRow), nullptr);
    std::string message = c.trapRow;
    message.pop_back();
    ASSERT_FALSE(rig.report.messages.empty());
    EXPECT_EQ(rig.report.messages.back(), message);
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

}  // namespace
}  // namespace kestrin::testing
