// The hand-over to the terminal form: kestrin, the batch form alone,
// starts kestrin-terminal on a terminal, found from where kestrin's own
// file stands (through any link to it), never from its caller's
// directory or PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/menu_steps.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kTerminalForm = fs::path(KESTRIN_BINARY).parent_path() / "kestrin-terminal";

void copyProgram(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to);
}

// An installed layout (PREFIX/bin/kestrin, PREFIX/libexec/kestrin/
// kestrin-terminal) started through a link in a third directory, as a
// link in ~/bin or /usr/local/bin starts it: the menu comes up.
TEST(TerminalFormTest, AnInstalledProgramStartedThroughALinkDraws) {
  ScratchDirectory scratch;
  const fs::path prefix = scratch.path() / "prefix";
  copyProgram(KESTRIN_BINARY, prefix / "bin" / "kestrin");
  copyProgram(kTerminalForm, prefix / "libexec" / "kestrin" / "kestrin-terminal");
  fs::create_directory(scratch.path() / "links");
  fs::create_symlink(prefix / "bin" / "kestrin", scratch.path() / "links" / "kestrin");
  fs::create_directory(scratch.path() / "work");
  SessionOptions options;
  options.program = (scratch.path() / "links" / "kestrin").string();
  options.dir = scratch.path() / "work";
  PtySession s(options);
  EXPECT_TRUE(quitAtTheMenu(s));
}

// Without its terminal form, kestrin on a terminal says which program
// it lacks and ends with status 1, drawing nothing; a kestrin-terminal
// in the current directory, in ../libexec/kestrin from there or on PATH
// is never started.  Without a terminal the same program does its work.
TEST(TerminalFormTest, AMissingTerminalFormIsToldAndNoOtherStarted) {
  ScratchDirectory scratch;
  const fs::path program = scratch.path() / "alone" / "bin" / "kestrin";
  copyProgram(KESTRIN_BINARY, program);
  const fs::path work = scratch.path() / "work";
  const fs::path marker = scratch.path() / "planted-ran";
  const std::string planted = "#!/bin/sh\ntouch '" + marker.string() + "'\n";
  for (const fs::path& at : {work / "kestrin-terminal", scratch.path() / "libexec" / "kestrin" / "kestrin-terminal"}) {
    fs::create_directories(at.parent_path());
    std::ofstream(at) << planted;
    fs::permissions(at, fs::perms::owner_all);
  }
  std::ofstream(work / "demo.bas") << "SUB A\r\nEND SUB\r\n";
  SessionOptions options;
  options.program = program.string();
  options.dir = work;
  options.env["PATH"] = work.string() + ":/usr/bin:/bin";
  options.args = {"demo"};
  PtySession s(options);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 1);
  const std::string told = "kestrin: the terminal form, " + (program.parent_path() / "..").string() +
                           "/libexec/kestrin/kestrin-terminal: No such file or directory";
  EXPECT_NE(s.transcript().find(told), std::string::npos) << s.transcript();
  EXPECT_FALSE(s.everShowed([](const TerminalView& v) { return v.altScreen(); }));
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(fs::exists(work / "A.bas"));

  const std::string batch = "cd '" + work.string() + "' && '" + program.string() + "' demo </dev/null >/dev/null";
  EXPECT_EQ(std::system(batch.c_str()), 0);
  EXPECT_TRUE(fs::exists(work / "A.bas"));
  EXPECT_FALSE(fs::exists(marker));
}

// LINES and COLUMNS left in the environment from another window do not
// count where the terminal tells its size: the menu comes up in an 80 x 25
// window whatever they say.
TEST(TerminalFormTest, TheWindowsOwnSizeCountsOverLinesAndColumns) {
  for (const auto& [lines, columns] : {std::pair{"10", "40"}, std::pair{"50", "132"}}) {
    SCOPED_TRACE(std::string(lines) + " x " + columns);
    ScratchDirectory dir;
    SessionOptions options;
    options.dir = dir.path();
    options.env["LINES"] = lines;
    options.env["COLUMNS"] = columns;
    PtySession s(options);
    EXPECT_TRUE(quitAtTheMenu(s)) << s.screenDump();
  }
}

// On a terminal whose type cannot be drawn on (unset, dumb, one without
// a description here), the menu cannot come up: the run says why, as
// well as what it needs, and ends with status 2; a source name still
// works as the batch form.
TEST(TerminalFormTest, ATerminalTypeThatCannotBeDrawnOnIsNamed) {
  struct Case {
    const char* term;  // empty: TERM unset
    const char* told;
  };
  for (const Case c : {Case{"dumb", "kestrin: TERM=dumb: a terminal type that Kestrin cannot draw on"},
                       Case{"no-such-terminal", "kestrin: TERM=no-such-terminal: a terminal type"},
                       Case{"", "kestrin: TERM is not set: a terminal type"}}) {
    SCOPED_TRACE(c.term);
    ScratchDirectory dir;
    dir.copyDemo("demo.bas");
    SessionOptions options;
    options.dir = dir.path();
    options.term = c.term;
    if (c.term[0] == '\0') options.env["TERM"] = "";  // removed
    PtySession s(options);
    const auto end = s.waitForExit();
    ASSERT_TRUE(end.has_value()) << s.screenDump();
    EXPECT_EQ(end->status, 2);
    EXPECT_NE(s.transcript().find("kestrin: needs a terminal, or a source file name"), std::string::npos)
        << s.transcript();
    EXPECT_NE(s.transcript().find(c.told), std::string::npos) << s.transcript();
    EXPECT_NE(s.transcript().find("set TERM to one it can, such as TERM=xterm-256color"), std::string::npos)
        << s.transcript();

    options.args = {"demo"};
    PtySession extraction(options);
    const auto extracted = extraction.waitForExit();
    ASSERT_TRUE(extracted.has_value()) << extraction.screenDump();
    EXPECT_EQ(extracted->status, 0) << extraction.transcript();
    EXPECT_EQ(extraction.transcript().find("TERM"), std::string::npos) << extraction.transcript();
    EXPECT_TRUE(dir.exists("ShowMenu.bas"));
  }
}

}  // namespace
}  // namespace kestrin::e2e
