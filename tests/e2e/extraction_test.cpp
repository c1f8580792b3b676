// Extraction from the command line, as a user at a terminal sees it: the
// progress row with its dots, the summary, the farewell and the routine
// files; a refused name shows its message and ends the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

constexpr int kYellow = 14;
constexpr int kLightRed = 12;

std::set<std::string> filesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ExtractionTest, ShowsItsProgressAndSummaryThenSaysFarewell) {
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  SessionOptions options;
  options.dir = dir.path();
  options.args = {"demo"};
  // A recording makes the tones take their real time, as on a machine
  // with sound, so every click shows the progress row as it stands.
  options.env["KESTRIN_WAV"] = (dir.path() / "sound.wav").string();
  PtySession s(options);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);

  // "Processing demo.bas" in light green, then the dot of each routine
  // count k at column 20 + k in colour (k mod 7) + 8: four routines, five
  // dots.
  const bool progress = s.everShowed([](const TerminalView& v) {
    if (v.text(18, 1, 25) != "Processing demo.bas..... ") return false;
    for (int c = 1; c <= 19; ++c) {
      if (v.cell(18, c).glyph != " " && v.cell(18, c).fgPc() != 10) return false;
    }
    for (int k = 0; k < 5; ++k) {
      if (v.cell(18, 20 + k).fgPc() != k % 7 + 8) return false;
    }
    return true;
  });
  EXPECT_TRUE(progress) << "the progress row with five dots in colours 8 to 12 never showed";

  const bool summary = s.everShowed([](const TerminalView& v) {
    return v.rowText(18) == std::string(29, ' ') + "* COMPLETED!! *" &&
           v.cell(18, 30).fgPc() == kYellow;
  });
  EXPECT_TRUE(summary) << "the summary never showed at row 18, column 30";

  EXPECT_EQ(s.text(18, 20, 34), " ■ Thank you for using KESTRIN! ■ ") << s.screenDump();
  // A run that succeeds adds nothing to standard error.
  EXPECT_EQ(s.rowText(23), "") << s.screenDump();
  EXPECT_EQ(filesIn(dir.path()),
            (std::set<std::string>{"demo.bas", "sound.wav", "ShowMenu.bas", "PrintRep.bas",
                                   "Balance#.bas", "Max%.bas"}));
}

// A name from the command line that the checks refuse.
struct RefusedName {
  const char* what;
  std::vector<std::string> args;
  int row;
  int col;
  std::string message;
  int colour;
  // The starts of the lines that standard error says once the terminal
  // is given back, below the last screen, in this order.
  std::vector<std::string> lastWords;
};

void PrintTo(const RefusedName& c, std::ostream* out) { *out << c.what; }

class RefusedNameTest : public ::testing::TestWithParam<RefusedName> {};

TEST_P(RefusedNameTest, ShowsItsMessageAndEnds) {
  const RefusedName& c = GetParam();
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  SessionOptions options;
  options.dir = dir.path();
  options.args = c.args;
  PtySession s(options);
  const int length = static_cast<int>(c.message.size());
  ASSERT_TRUE(s.waitForText(c.row, c.col, c.message)) << s.screenDump();
  EXPECT_EQ(s.cell(c.row, c.col + length - 1).fgPc(), c.colour);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 1);
  // Long last words may scroll the farewell up a row or two.
  bool farewell = false;
  for (int row = 16; row <= 18; ++row)
    farewell = farewell || s.text(row, 20, 34) == " ■ Thank you for using KESTRIN! ■ ";
  EXPECT_TRUE(farewell) << s.screenDump();
  EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"demo.bas"});
  std::vector<std::string> said;
  for (int row = 1; row <= s.rows(); ++row)
    if (s.rowText(row).starts_with("kestrin: ")) said.push_back(s.rowText(row));
  ASSERT_EQ(said.size(), c.lastWords.size()) << s.screenDump();
  for (std::size_t i = 0; i < said.size(); ++i)
    EXPECT_TRUE(said[i].starts_with(c.lastWords[i])) << s.screenDump();
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedNameTest,
    ::testing::Values(
        RefusedName{"NoBasInTheName", {"demo.txt"}, 18, 2, "Error Located: Bad Filename", kYellow,
                    {"kestrin: demo.txt: Bad Filename", "kestrin: a source name has at most 12"}},
        RefusedName{"BadCharacter", {"de-mo"}, 18, 2, "Error Located: Bad File Name", kYellow,
                    {"kestrin: de-mo.bas: Bad File Name",
                     "kestrin: a source name has at most 12 characters"}},
        // No drive letters here: the colon is refused by the name check,
        // before any file is looked at.
        RefusedName{"DriveLetter", {"c:demo"}, 18, 2, "Error Located: Bad File Name", kYellow,
                    {"kestrin: c:demo.bas: Bad File Name",
                     "kestrin: a source name has at most 12 characters"}},
        RefusedName{"NoSuchFile", {"nosuch"}, 23, 1,
                    "  Error: nosuch.bas does not exist in this directory", kLightRed,
                    {"kestrin: nosuch.bas: does not exist in this directory"}},
        RefusedName{"RoutineNotFound", {"demo", "/zzz"}, 18, 15, "* ZZZ Not Found In DEMO.BAS *",
                    kYellow, {"kestrin: demo.bas: no SUB or FUNCTION holds ZZZ"}}),
    [](const ::testing::TestParamInfo<RefusedName>& info) { return info.param.what; });

}  // namespace
}  // namespace kestrin::e2e
