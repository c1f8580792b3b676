// Kestrin under the terminal descriptions people's terminals set: every
// modified function, cursor and editing key is a key there (none types
// characters or erases the answer), and the end gives the cursor the
// terminal's own shape back.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/menu_steps.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

struct TerminalKind {
  const char* term;
  // Keys that the line editor ignores or beeps at, as that terminal (or
  // the one outside tmux or screen) sends them.
  std::vector<std::string> inertKeys;
  // Ctrl+End as the terminal sends it.
  std::string ctrlEnd;
  bool setsCursorShapes;
};

const std::vector<std::string> kXtermForms = {
    "\x1b[1;2P", "\x1b[1;5Q", "\x1b[1;3R", "\x1b[1;6S", "\x1b[15;5~", "\x1b[17;2~", "\x1b[24;3~",
    "\x1b[1;5A", "\x1b[1;3B", "\x1b[1;7H", "\x1b[5;5~",  "\x1b[3;3~",  "\x1b[Z",   "\x1b[1;5E",
    "\x1bO5A",    "\x1b[1;10A", "\x1b[27;5;9~",
};

std::vector<std::string> with(std::vector<std::string> forms, const std::vector<std::string>& more) {
  forms.insert(forms.end(), more.begin(), more.end());
  return forms;
}

void PrintTo(const TerminalKind& kind, std::ostream* os) { *os << kind.term; }

class TerminalKindTest : public ::testing::TestWithParam<TerminalKind> {};

std::string shownName(const std::string& term) {
  std::string name;
  for (const char c : term) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

TEST_P(TerminalKindTest, ModifiedKeysAreKeysAndTheCursorShapeGoesBack) {
  const TerminalKind& kind = GetParam();
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  SessionOptions options;
  options.dir = dir.path();
  options.term = kind.term;
  PtySession s(options);
  // The menu throws away keys typed before it reads.
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  s.send("abc");
  ASSERT_TRUE(s.waitForText(21, 61, "abc")) << s.screenDump();
  for (const std::string& key : kind.inertKeys) {
    SCOPED_TRACE(testing::PrintToString(key));
    s.send(key);
    // A marker behind the key shows when the key has been handled.
    s.send("d");
    ASSERT_TRUE(s.waitForText(21, 61, "abcd")) << s.screenDump();
    EXPECT_EQ(s.text(21, 61, 5), "abcd ") << s.screenDump();
    s.send("\x7f");  // Backspace takes the marker away again
    ASSERT_TRUE(s.waitUntil([&] { return s.text(21, 61, 4) == "abc "; })) << s.screenDump();
  }
  // Shift+Tab beeps.
  const int bells = s.bells();
  s.send("\x1b[Z" "d");
  ASSERT_TRUE(s.waitForText(21, 61, "abcd")) << s.screenDump();
  EXPECT_EQ(s.bells() - bells, 1);
  s.send("\x7f");
  ASSERT_TRUE(s.waitUntil([&] { return s.text(21, 61, 4) == "abc "; })) << s.screenDump();
  // Two to the left, then Ctrl+End deletes to the end of the answer.
  s.send("\x1b[D\x1b[D" + kind.ctrlEnd);
  ASSERT_TRUE(s.waitUntil([&] { return s.text(21, 61, 3) == "a  "; })) << s.screenDump();
  s.send("\x1b");  // Esc erases the answer
  ASSERT_TRUE(s.waitUntil([&] { return atMenu(s); })) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);
  // The last cursor shape sent is the terminal's own (0), sent at the end;
  // where the description sets no shapes, none at all.
  const std::string& written = s.transcript();
  const std::size_t lastShape = written.rfind(" q");
  if (kind.setsCursorShapes) {
    ASSERT_NE(lastShape, std::string::npos);
    EXPECT_EQ(written.substr(lastShape - 3, 5), "\x1b[0 q");
  } else {
    for (const char* shape : {"\x1b[0 q", "\x1b[1 q", "\x1b[2 q", "\x1b[3 q"})
      EXPECT_EQ(written.find(shape), std::string::npos) << testing::PrintToString(std::string(shape));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, TerminalKindTest,
    ::testing::Values(
        TerminalKind{"screen-256color", kXtermForms, "\x1b[1;5F", false},
        TerminalKind{"tmux-256color", kXtermForms, "\x1b[1;5F", true},
        TerminalKind{"rxvt-unicode",
                     with(kXtermForms, {"\x1b[a", "\x1bOa", "\x1b[5$", "\x1b[11^", "\x1b[23$", "\x1b[25~",
                                        "\x1b[3@", "\x1b\x1b[11~", "\x1b\x1b[A"}),
                     "\x1b[8^", false},
        TerminalKind{"linux", with(kXtermForms, {"\x1b[[A", "\x1b[25~"}), "\x1b[1;5F", false},
        TerminalKind{"vt100", with(kXtermForms, {"\x1b[11~", "\x1b[6^"}), "\x1b[4;5~", false},
        TerminalKind{"xterm-256color", kXtermForms, "\x1b[1;5F", true}),
    [](const ::testing::TestParamInfo<TerminalKind>& info) { return shownName(info.param.term); });

// A missing name and back to the menu sends only what changed: the title
// stands, so it is not sent again.
TEST(RedrawTest, AMenuReturnSendsOnlyWhatChanged) {
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  SessionOptions options;
  options.dir = dir.path();
  options.env["KESTRIN_WAV"] = (dir.path() / "tones.wav").string();  // tones with their real timing
  PtySession s(options);
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  const std::size_t before = s.transcript().size();
  s.send("nosuch\r");
  ASSERT_TRUE(s.waitForText(23, 3, "Error: nosuch.bas does not exist")) << s.screenDump();
  ASSERT_TRUE(s.waitForKeyWait([&] { return atMenu(s); })) << s.screenDump();
  const std::string sent = s.transcript().substr(before);
  EXPECT_LE(sent.size(), 1200u) << testing::PrintToString(sent);
  EXPECT_EQ(sent.find("Caldmere"), std::string::npos) << "the title sent again";
  s.send("Q\r");
  ASSERT_TRUE(s.waitForExit().has_value()) << s.screenDump();
}

}  // namespace
}  // namespace kestrin::e2e

namespace kestrin::e2e {
namespace {

// --each over 20 sources on a terminal: one screen for the run, the
// progress row counting the sources, no pause between them, and one
// summary at the end with the failure said there and on standard error.
TEST(EachOnATerminalTest, OneScreenACountAndOneSummary) {
  ScratchDirectory dir;
  std::vector<std::string> args = {"--each"};
  for (int i = 1; i <= 20; ++i) {
    const std::string name = "SRC" + std::to_string(i) + ".bas";
    dir.write(name, "SUB One" + std::to_string(i) + "\r\nPRINT 1\r\nEND SUB\r\n");
    args.push_back(name);
  }
  args.push_back("nosuch.bas");
  SessionOptions options;
  options.dir = dir.path();
  options.args = args;
  const auto started = std::chrono::steady_clock::now();
  PtySession s(options);
  ASSERT_TRUE(s.waitForText(14, 2, "* COMPLETED!! * 21 sources, 20 routines, 20 routine files written"))
      << s.screenDump();
  // The summary's rows may reach the screen in more than one write.
  EXPECT_TRUE(s.waitForText(16, 2, "1 source failed:")) << s.screenDump();
  EXPECT_TRUE(s.waitForText(17, 4, "nosuch.bas: does not exist in this directory")) << s.screenDump();
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 1);
  // 21 sources with a pause of a second each would take 21 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(12));
  EXPECT_FALSE(s.everShowed([](const TerminalView& v) { return v.text(18, 30, 15) == "* COMPLETED!! *"; }))
      << "a summary of its own for a source";
  for (int i = 1; i <= 20; ++i) EXPECT_TRUE(dir.exists("One" + std::to_string(i) + ".bas")) << i;
}

}  // namespace
}  // namespace kestrin::e2e
