// Extraction of one named routine: which routines are wanted, how their
// files differ from the extraction of all routines, the closing row and
// the exit status.
#include "extract/extract_named.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "extract/extract_all.h"
#include "extract/extract_rig.h"

namespace kestrin::testing {
namespace {

using Files = std::vector<std::string>;
constexpr const char* kSubEnd = "'>  End of Subroutine  <";
constexpr const char* kFunctionEnd = "'>  End of Function  <";

std::string lines(const std::vector<std::string>& text) {
  std::string joined;
  for (const std::string& line : text) joined += line + "\r\n";
  return joined;
}

TEST(ExtractNamed, WantedRoutinesAndTheirFiles) {
  const struct {
    const char* what;
    const char* target;
    std::vector<std::string> source;
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
  } cases[] = {
      {"the name anywhere in the capitalised first line", "FOO",
       {"SUB Foo (x)", "  a", "END SUB", "SUB Other", "  o", "END SUB",
        "SUB Tally (foo%)", "END SUB", "FUNCTION Food", "  f", "END FUNCTION"},
       {{"Foo.bas", {"'> SUB Foo (x) <", "", "  a", "", kSubEnd}},
        {"Tally.bas", {"'> SUB Tally (foo%) <", "", "", kSubEnd}},
        {"Food.bas", {"'> FUNCTION Food <", "", "  f", kFunctionEnd}}}},
      {"other routines' lines inside a wanted one are body lines", "FOO",
       {"SUB Foo", "SUB Bar", "SUBTOTAL = 1", "END SUB", "END SUB"},
       {{"Foo.bas", {"'> SUB Foo <", "", "SUB Bar", "SUBTOTAL = 1", "",
                     kSubEnd}}}},
      {"a wanted first line inside a wanted routine begins a new file", "FOO",
       {"SUB Foo", "  a", "  sub foobar", "  b", "END FUNCTION"},
       {{"Foo.bas", {"'> SUB Foo <", "", "  a"}},
        {"foobar.bas", {"'>   sub foobar <", "", "  b", kFunctionEnd}}}},
      {"any letter case, indented, after PRIVATE; words like SUBFOO begin nothing", "FOO",
       {"SUBFOO = 1", "  Private Sub Foo", "  subfoo = 2", "  End Sub", "function foo2", "end function"},
       {{"Foo.bas", {"'>   Private Sub Foo <", "", "  subfoo = 2", "", kSubEnd}},
        {"foo2.bas", {"'> function foo2 <", "", kFunctionEnd}}}},
      {"a library block declares a wanted name and begins nothing", "FOO",
       {"DECLARE LIBRARY", "  SUB Foo", "END DECLARE", "SUB Foo", "END SUB"},
       {{"Foo.bas", {"'> SUB Foo <", "", "", kSubEnd}}}},
      {"end lines outside a wanted routine do nothing", "B",
       {"END SUB", "FUNCTION Fa", "END FUNCTION", "SUB A", "END SUB"},
       {{"A.bas", {"'> SUB A <", "", "", kSubEnd}}}},
      {"a wanted routine without end line takes the rest", "TAIL",
       {"SUB Tail", "  x", "FUNCTION Other", "  y"},
       {{"Tail.bas", {"'> SUB Tail <", "", "  x", "FUNCTION Other", "  y"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    rig.program.state.targetName = c.target;
    rig.dir.write("src.bas", lines(c.source));
    extractNamedRoutine(rig.program, "src.bas");
    Files names;
    for (const auto& [name, text] : c.files) {
      names.push_back(name);
      EXPECT_EQ(rig.dir.read(name), lines(text)) << name;
    }
    EXPECT_EQ(rig.report.files, names);
    EXPECT_EQ(rig.clicks(), static_cast<int>(names.size()));
    EXPECT_EQ(rig.report.messages, Files{"* COMPLETED!! *"});
    EXPECT_EQ(rig.program.exitStatus, 0);
    // No routine file (nor the source) is left open.
    EXPECT_EQ(rig.program.files.freeChannel(), 1);
  }
}

TEST(ExtractNamed, ClosingRowAndExitStatus) {
  const struct {
    const char* what;
    std::vector<std::string> source;
    int column;
    std::string text;
    int exitStatus;
  } cases[] = {
      {"one wanted", {"SUB Foo", "END SUB"}, 30, "* COMPLETED!! *", 0},
      {"two wanted", {"SUB Foo", "END SUB", "SUB FooBar", "END SUB"}, 30,
       "* COMPLETED!! *", 0},
      {"none wanted", {"SUB Bar", "END SUB"}, 15,
       "* FOO Not Found In FIND.BAS *", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    rig.program.exitStatus = 1 - c.exitStatus;
    rig.program.state.targetName = "FOO";
    rig.dir.write("find.bas", lines(c.source));
    extractNamedRoutine(rig.program, "find.bas");
    const RowCells* row =
        lastRowStartingWith(rig.display, std::string(c.column - 1, ' ') + "*");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(textOf(*row).substr(c.column - 1, c.text.size() + 1), c.text + " ");
    EXPECT_EQ((*row)[c.column - 1].attr & 0x0F, 14);
    EXPECT_EQ(rig.report.messages, Files{c.text});
    EXPECT_EQ(rig.program.exitStatus, c.exitStatus);
  }
}

// The chime and the pause tell the two endings apart too.
TEST(ExtractNamed, ChimeAndPauseOfEachEnding) {
  const struct {
    const char* source;
    Nanos chimeToneLength;  // 16 or 22 steps of 2048 / 1193180 s
    Nanos pause;            // 18 or 36 clock ticks
  } cases[] = {
      {"SUB Foo\r\nEND SUB\r\n", Nanos{16LL * 2048 * 1000000000 / 1193180},
       Nanos{18LL * 65536 * 1000000000 / 1193180}},
      {"SUB Bar\r\nEND SUB\r\n", Nanos{22LL * 2048 * 1000000000 / 1193180},
       Nanos{36LL * 65536 * 1000000000 / 1193180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    ExtractRig rig;
    rig.program.state.targetName = "FOO";
    rig.dir.write("c.bas", c.source);
    extractNamedRoutine(rig.program, "c.bas");
    ASSERT_FALSE(rig.speaker.tones.empty());
    const PlayedTone& last = rig.speaker.tones.back();
    EXPECT_EQ(last.hz, 1650);
    EXPECT_NEAR(last.length.count(), c.chimeToneLength.count(), 1000);
    // The pause starts once the last tone has begun.
    EXPECT_NEAR((rig.clock.now() - last.start).count(), c.pause.count(),
                3000000);
  }
}

// The named extraction's dot takes the place of the count before the
// line; the extraction of all routines that of the count after it.
TEST(ExtractNamed, DotsMoveOneLineLater) {
  const std::string source = lines({"SUB Foo", "END SUB"});
  ExtractRig named;
  named.program.state.targetName = "FOO";
  named.dir.write("x.bas", source);
  extractNamedRoutine(named.program, "x.bas");
  ExtractRig all;
  all.dir.write("x.bas", source);
  extractAllRoutines(all.program, "x.bas");

  // "Processing x.bas" ends at column 16.
  const RowCells* namedRow = lastRowStartingWith(named.display, "Processing ");
  const RowCells* allRow = lastRowStartingWith(all.display, "Processing ");
  ASSERT_NE(namedRow, nullptr);
  ASSERT_NE(allRow, nullptr);
  EXPECT_EQ(dotsOf(*namedRow, 17), (std::vector<Dot>{{17, 9}, {18, 9}}));
  EXPECT_EQ(dotsOf(*allRow, 17), (std::vector<Dot>{{18, 9}}));
}

TEST(ExtractNamed, DotsStopAtColumn80) {
  ExtractRig rig;
  rig.program.state.targetName = "R";
  std::string source;
  for (int i = 0; i < 80; ++i) source += lines({"SUB R", "END SUB"});
  rig.dir.write("d.bas", source);
  extractNamedRoutine(rig.program, "d.bas");
  EXPECT_EQ(rig.report.files.size(), 80u);
  const RowCells* row = lastRowStartingWith(rig.display, "Processing ");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(dotsOf(*row, 17).back(), (Dot{80, 80 % 7 + 8}));
}

TEST(ExtractNamed, ReturnsEvenWithACommandTail) {
  ExtractRig rig;
  rig.program.state.commandTail = "S.BAS";
  rig.program.state.targetName = "A";
  rig.dir.write("s.bas", lines({"SUB A", "END SUB"}));
  EXPECT_NO_THROW(extractNamedRoutine(rig.program, "s.bas"));
  EXPECT_EQ(rig.report.files, Files{"A.bas"});
}

TEST(ExtractNamed, MissingSourceIsReportedWithLine1400) {
  ExtractRig rig;
  rig.program.state.targetName = "A";
  try {
    extractNamedRoutine(rig.program, "gone.bas");
    ADD_FAILURE() << "no error";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.errorNumber(), 53);
    EXPECT_EQ(e.lineNumber(), 1400);
  }
}

TEST(ExtractNamed, FailedOpenIsReportedWithItsOpenStretch) {
  ExtractRig rig;
  rig.program.state.targetName = "A";
  rig.dir.write("s.bas", lines({"FUNCTION ab"}));
  rig.disk.failOnce(DiskCall::Open, "ab.bas", ENFILE);
  try {
    extractNamedRoutine(rig.program, "s.bas");
    ADD_FAILURE() << "no error";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.errorNumber(), 67);
    EXPECT_EQ(e.lineNumber(), 850);
  }
}

}  // namespace
}  // namespace kestrin::testing
