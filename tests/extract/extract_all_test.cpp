// Extraction of all routines: what lands in which routine file, the
// progress row, the summary, and a second extraction in the same run.
#include "extract/extract_all.h"
#include "extract/routine_in_work.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "extract/extract_rig.h"
#include "extract/extraction_record.h"

namespace kestrin::testing {
namespace {

using Files = std::vector<std::string>;
// Takes the place of the END SUB line, which is not copied. The end line chooses between the two
// footers, not the first line: Private Sub P closed by END FUNCTION gets the function footer.
constexpr const char* kSubEnd = "'>  End of Subroutine  <";
constexpr const char* kFunctionEnd = "'>  End of Function  <";

// The REM line ahead of the first routine matters for the dots: it is read while the count is
// still 0, which gives the dot in column 20. A routine file holds the first line as written,
// between its marks, then an empty line, then the body.
TEST(ExtractAll, SubAndFunctionWithProgressRowAndSummary) {
  ExtractRig rig;
  rig.dir.write("demo.bas", crlf({"REM start", "SUB A", "  a", "END SUB",
                                  "FUNCTION B", "  b", "END FUNCTION"}));
  extractAllRoutines(rig.program, "demo.bas");

  EXPECT_EQ(rig.report.files, (Files{"A.bas", "B.bas"}));
  EXPECT_EQ(rig.dir.read("A.bas"), crlf({"'> SUB A <", "", "  a", kSubEnd}));
  EXPECT_EQ(rig.dir.read("B.bas"),
            crlf({"'> FUNCTION B <", "", "  b", kFunctionEnd}));
  EXPECT_EQ(rig.clicks(), 2);

  // "Processing demo.bas" fills columns 1 to 19; the dots follow it.
  const RowCells* progress = lastRowStartingWith(rig.display, "Processing ");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(textOf(*progress).substr(0, 22), "Processing demo.bas...");
  // The dot for k routines found stands at column 20 + k in colour k % 7 + 8, so the counts 0, 1
  // and 2 give columns 20, 21, 22 and colours 8, 9, 10.
  EXPECT_EQ(dotsOf(*progress, 20),
            (std::vector<Dot>{{20, 8}, {21, 9}, {22, 10}}));
  EXPECT_EQ((*progress)[0].attr & 0x0F, 10);

  // The 29 spaces put the first star in column 30, index 29 of the row. The text is 15 characters
  // long; the sixteenth compared below is the space that has to follow it.
  const RowCells* summary = lastRowStartingWith(rig.display, std::string(29, ' ') + "*");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(textOf(*summary).substr(29, 16), "* COMPLETED!! * ");
  EXPECT_EQ((*summary)[29].attr & 0x0F, 14);
  EXPECT_EQ(rig.report.messages, Files{"* COMPLETED!! *"});
}

// A source of a run on one screen: the row counts the sources, its dots
// follow the count and the name, and the source has no summary, chime or
// pause of its own (the run's one summary comes at its end).
TEST(ExtractAll, SourceOfARunOnOneScreenShowsTheCountAndNoSummary) {
  ExtractRig rig;
  rig.dir.write("demo.bas", crlf({"SUB A", "END SUB", "FUNCTION B", "END FUNCTION"}));
  rig.program.run.count = 50;
  rig.program.run.position = 3;
  rig.program.run.onScreen = true;
  const Nanos start = rig.clock.now();
  extractAllRoutines(rig.program, "demo.bas");

  // "Processing 3 of 50: demo.bas" fills columns 1 to 28; the first line
  // begins a routine, so the dot for 0 is missing.
  const RowCells* progress = lastRowStartingWith(rig.display, "Processing ");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(textOf(*progress).substr(0, 31), "Processing 3 of 50: demo.bas ..");
  EXPECT_EQ(dotsOf(*progress, 29), (std::vector<Dot>{{30, 9}, {31, 10}}));
  EXPECT_EQ(lastRowStartingWith(rig.display, std::string(29, ' ') + "*"), nullptr);
  EXPECT_TRUE(rig.report.messages.empty());
  EXPECT_EQ(rig.speaker.tones.size(), 4u) << "the two clicks alone";
  EXPECT_LT(rig.clock.now() - start, std::chrono::milliseconds(100)) << "the clicks' time, no pause";
}

TEST(ExtractAll, SourceWithoutRoutines) {
  // Byte 26 at the start of a line ends the source, so the SUB A behind it is not found, be it on
  // the first line or a later one. SUBTOTAL and FUNCT.KEY merely begin like keywords, and a
  // DECLARE line starts no routine.
  for (const char* bytes : {"", "\x1A" "SUB A\r\n", "REM nothing\r\n", "REM\r\n\x1A" "SUB A\r\n",
                            "SUBTOTAL = 1\r\nFUNCT.KEY = 3\r\nDECLARE SUB A ()\r\n"}) {
    SCOPED_TRACE(bytes);
    ExtractRig rig;
    rig.dir.write("plain.bas", bytes);
    extractAllRoutines(rig.program, "plain.bas");
    EXPECT_TRUE(rig.report.files.empty());
    // The source name is shown in capitals although the file was given as plain.bas. On the screen
    // the completed mark precedes the bracketed part; the report gets the bracketed part alone.
    const std::string expected =
        "* COMPLETED!! * [ NO Subs or Functions found in PLAIN.BAS ]";
    const RowCells* summary =
        lastRowStartingWith(rig.display, std::string(9, ' ') + "*");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(textOf(*summary).substr(9, expected.size()), expected);
    EXPECT_EQ(rig.report.messages,
              Files{"[ NO Subs or Functions found in PLAIN.BAS ]"});
  }
}

TEST(ExtractAll, NestedUnendedAndStrayLines) {
  const struct {
    const char* what;
    std::vector<std::string> source;
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
  } cases[] = {
      {"a first line inside a routine begins the next one",
       {"SUB Outer", "  a", "  Sub Inner", "  b", "END SUB", "  c"},
       {{"Outer.bas", {"'> SUB Outer <", "", "  a"}},
        {"Inner.bas", {"'>   Sub Inner <", "", "  b", kSubEnd}}}},
      {"words that only begin like a keyword are body lines",
       {"SUB Outer", "SUBTOTAL = 0", "SUBS = 5", "FUNCT.KEY = 3", "FUNCTX", "END SUBX",
        "END FUNCT", "END SUB"},
       {{"Outer.bas", {"'> SUB Outer <", "", "SUBTOTAL = 0", "SUBS = 5", "FUNCT.KEY = 3",
                       "FUNCTX", "END SUBX", "END FUNCT", kSubEnd}}}},
      {"a routine without end line takes the rest of the source",
       {"REM", "SUB Tail", "  x", "  y"},
       {{"Tail.bas", {"'> SUB Tail <", "", "  x", "  y"}}}},
      {"end lines outside a routine are passed over",
       {"END SUB", "END FUNCTION", "SUB A", "END SUB", "END FUNCTION"},
       {{"A.bas", {"'> SUB A <", "", kSubEnd}}}},
      {"any letter case, indented, after STATIC, PRIVATE or PUBLIC; the footer follows "
       "the end line",
       {"  Sub Tidy", "    x", "  End Sub", "static function f%", "end sub", "\tPrivate Sub P",
        "\tEND\tFUNCTION", "Public Function Q&", "END  FUNCTION"},
       {{"Tidy.bas", {"'>   Sub Tidy <", "", "    x", kSubEnd}},
        {"f%.bas", {"'> static function f% <", "", kSubEnd}},
        {"P.bas", {"'> \tPrivate Sub P <", "", kFunctionEnd}},
        {"Q&.bas", {"'> Public Function Q& <", "", kFunctionEnd}}}},
      {"a library block declares: its SUB and FUNCTION lines begin nothing",
       {"DECLARE DYNAMIC LIBRARY \"user32\"", "  FUNCTION GetTick& ()", "  SUB Sleep (BYVAL n&)",
        "  END SUB", "END DECLARE", "SUB Real", "END SUB"},
       {{"Real.bas", {"'> SUB Real <", "", kSubEnd}}}},
      {"a library block inside a routine is copied, its end lines end nothing",
       {"SUB Host", "Declare Library", "  Sub Ext (x&)", "  End Sub", "End Declare", "  y",
        "END SUB"},
       {{"Host.bas", {"'> SUB Host <", "", "Declare Library", "  Sub Ext (x&)", "  End Sub",
                      "End Declare", "  y", kSubEnd}}}},
      {"byte 26 inside a line is a byte of the line",
       {"SUB A", "  PRINT \"\x1A\"", "END SUB", "SUB B", "END SUB"},
       {{"A.bas", {"'> SUB A <", "", "  PRINT \"\x1A\"", kSubEnd}},
        {"B.bas", {"'> SUB B <", "", kSubEnd}}}},
      {"body bytes pass unchanged, long lines whole",
       {"FUNCTION F", std::string(300, '\xB0'), "\t\x01\xFF", "END FUNCTION"},
       {{"F.bas",
         {"'> FUNCTION F <", "", std::string(300, '\xB0'), "\t\x01\xFF",
          kFunctionEnd}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    std::string source;
    for (const std::string& line : c.source) source += line + "\r\n";
    rig.dir.write("src.bas", source);
    extractAllRoutines(rig.program, "src.bas");
    Files names;
    for (const auto& [name, lines] : c.files) {
      names.push_back(name);
      std::string expected;
      for (const std::string& line : lines) expected += line + "\r\n";
      EXPECT_EQ(rig.dir.read(name), expected) << name;
    }
    EXPECT_EQ(rig.report.files, names);
    // No routine file (nor the source) is left open.
    EXPECT_EQ(rig.program.files.freeChannel(), 1);
  }
}

TEST(ExtractAll, LastLineWithoutLineEndAndLfOnlySource) {
  ExtractRig rig;
  // The last line has no line end of its own; its copy in A.bas is given CR LF.
  rig.dir.write("one.bas", "SUB A\r\n  last");
  rig.dir.write("two.bas", "SUB Bee (x)\n  x\nEND SUB\n");
  extractAllRoutines(rig.program, "one.bas");
  extractAllRoutines(rig.program, "two.bas");
  EXPECT_EQ(rig.dir.read("A.bas"), crlf({"'> SUB A <", "", "  last"}));
  // LF alone ends a line, and the routine file keeps it.
  EXPECT_EQ(rig.report.files, (Files{"A.bas", "Bee.bas"}));
  EXPECT_EQ(rig.dir.read("Bee.bas"),
            "'> SUB Bee (x) <\n\n  x\n'>  End of Subroutine  <\n");
}

TEST(ExtractAll, DotsStopAtColumn80) {
  ExtractRig rig;
  std::string source;
  for (int i = 0; i < 100; ++i) source += crlf({"SUB R", "END SUB"});
  rig.dir.write("d.bas", source);
  extractAllRoutines(rig.program, "d.bas");
  EXPECT_EQ(rig.report.files.size(), 100u);
  const RowCells* progress = lastRowStartingWith(rig.display, "Processing ");
  ASSERT_NE(progress, nullptr);
  // "Processing d.bas" ends at column 16: the dot for k routines stands at
  // column 17 + k, up to column 80, where the later ones are redrawn.
  const std::vector<Dot> dots = dotsOf(*progress, 17);
  // Columns 18 to 80 are 63 places. No dot stands in column 17, because the first line already
  // raises the count to 1 before its dot is drawn.
  ASSERT_EQ(dots.size(), 63u);
  EXPECT_EQ(dots.front(), (Dot{18, 9}));
  // Routines 63 to 100 share column 80, so the colour left there is that of the last count: 100 %
  // 7 + 8 = 10.
  EXPECT_EQ(dots.back(), (Dot{80, 100 % 7 + 8}));
  EXPECT_EQ(rig.report.messages, Files{"* COMPLETED!! *"});
}

TEST(ExtractAll, TenThousandRoutinesInTheBatchForm) {
  ExtractRig rig(false, /*interactive=*/false);
  std::string source;
  for (int i = 0; i < 10000; ++i)
    source += crlf({"SUB Work (n)", "  n = n + 1", "END SUB", ""});
  rig.dir.write("many.bas", source);
  extractAllRoutines(rig.program, "many.bas");
  ASSERT_EQ(rig.report.files.size(), 10000u);
  EXPECT_EQ(rig.report.files[1], "Work2.bas");
  // A repeated name is numbered from 2 on. Five digits after Work would make nine characters, so
  // the name gives up its last letter, and Wor10000 is eight long again.
  EXPECT_EQ(rig.report.files.back(), "Wor10000.bas");
  EXPECT_EQ(rig.dir.read("Wor10000.bas"),
            crlf({"'> SUB Work (n) <", "", "  n = n + 1", kSubEnd}));
  EXPECT_EQ(rig.program.state.routineCount, 10000);
  EXPECT_EQ(rig.report.messages, Files{"* COMPLETED!! *"});
  // Nothing waits in the batch form.
  EXPECT_EQ(rig.clock.now(), Nanos{0});
}

TEST(ExtractAll, EachExtractionStartsAfresh) {
  ExtractRig rig;
  // Open has no end line and the second source begins with a body line: were the routine still
  // open, the line y would be appended to Open.bas.
  rig.dir.write("first.bas", crlf({"SUB Open", "  x"}));
  rig.dir.write("second.bas", crlf({"  y", "SUB B", "END SUB"}));
  rig.dir.write("third.bas", crlf({"  z"}));

  extractAllRoutines(rig.program, "first.bas");
  // The unended routine is closed with its source: complete on disk now.
  EXPECT_EQ(rig.dir.read("Open.bas"), crlf({"'> SUB Open <", "", "  x"}));

  // Drops the first extraction's rows, so the progress row found next can come from the second
  // alone.
  rig.display.states.clear();
  extractAllRoutines(rig.program, "second.bas");
  EXPECT_EQ(rig.dir.read("Open.bas"), crlf({"'> SUB Open <", "", "  x"}));
  EXPECT_EQ(rig.dir.read("B.bas"), crlf({"'> SUB B <", "", kSubEnd}));
  const RowCells* progress = lastRowStartingWith(rig.display, "Processing ");
  ASSERT_NE(progress, nullptr);
  // "Processing second.bas" ends at column 21.
  EXPECT_EQ(dotsOf(*progress, 22), (std::vector<Dot>{{22, 8}, {23, 9}}));

  rig.display.states.clear();
  extractAllRoutines(rig.program, "third.bas");
  // The earlier extractions did find routines; the message depends on the count of this one. The
  // report has gathered the messages of all three by now, so the last is taken.
  EXPECT_EQ(rig.report.messages.back(),
            "[ NO Subs or Functions found in THIRD.BAS ]");
}

TEST(ExtractAll, MonochromeSummaryTakesTheLastDotsColour) {
  ExtractRig rig(/*monochrome=*/true);
  rig.dir.write("m.bas", crlf({"SUB A", "END SUB"}));
  extractAllRoutines(rig.program, "m.bas");
  const RowCells* progress = lastRowStartingWith(rig.display, "Processing ");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ((*progress)[0].attr & 0x0F, 7);
  const RowCells* summary =
      lastRowStartingWith(rig.display, std::string(29, ' ') + "*");
  ASSERT_NE(summary, nullptr);
  // One routine was found, so the last dot had colour 1 % 7 + 8 = 9, and the summary keeps it
  // instead of turning to 14 as it does without the monochrome setting.
  EXPECT_EQ((*summary)[29].attr & 0x0F, 9);
}

TEST(ExtractAll, BatchFormWritesTheSameFiles) {
  // Two routines named A, the second without an end line, so that the naming of repeats and the
  // closing at the end of the source are compared between the two forms as well.
  const std::string source = crlf({"SUB A", "  a", "END SUB", "FUNCTION A"});
  ExtractRig screen;
  screen.dir.write("s.bas", source);
  extractAllRoutines(screen.program, "s.bas");
  ExtractRig batch(false, /*interactive=*/false);
  batch.dir.write("s.bas", source);
  extractAllRoutines(batch.program, "s.bas");
  EXPECT_EQ(batch.report.files, screen.report.files);
  for (const std::string& name : screen.report.files)
    EXPECT_EQ(batch.dir.read(name), screen.dir.read(name)) << name;
}

// The end of a command-line run is the driver's: the extraction returns
// after its summary either way.
TEST(ExtractAll, ReturnsAfterItsSummaryAlsoForACommandTail) {
  ExtractRig rig;
  rig.program.state.commandTail = "S.BAS";
  rig.dir.write("s.bas", crlf({"SUB A", "END SUB"}));
  EXPECT_NO_THROW(extractAllRoutines(rig.program, "s.bas"));
  EXPECT_EQ(rig.dir.read("A.bas"), crlf({"'> SUB A <", "", kSubEnd}));
  EXPECT_NE(lastRowStartingWith(rig.display, std::string(29, ' ') + "* COMPLETED!! *"), nullptr);
}

TEST(ExtractAll, MissingSourceIsReportedWithLine1300) {
  ExtractRig rig;
  try {
    extractAllRoutines(rig.program, "gone.bas");
    // Reached when the extraction returns normally; without it a missing error would let the test
    // pass, since the checks stand in the handler.
    ADD_FAILURE() << "no error";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.errorNumber(), 53);
    EXPECT_EQ(e.lineNumber(), 1300);
  }
}

// One record for a whole run: the second source's routine of the same
// name is numbered instead of replacing the first one's, and the first
// source taken again in the run is not read again (it was done once).
// Extractions of
// their own tell the files apart by the source each records: the second
// source's routine is numbered too, and the first source run again
// refreshes its own file.  On a disk that keeps no records they replace
// each other, as before records were kept.
TEST(ExtractAll, NoRoutineFileOfAnotherSourceIsReplaced) {
  const struct {
    const char* name;
    bool wholeRun;
    bool records;
    Files files;
    std::string center;  // Center.bas at the end
  } cases[] = {
      {"whole run", true, true, {"Center.bas", "Center2.bas"}, "  a"},
      {"one extraction each", false, true, {"Center.bas", "Center2.bas", "Center.bas"}, "  a again"},
      {"no records kept", false, false, {"Center.bas", "Center.bas", "Center.bas"}, "  a again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExtractRig rig;
    if (!c.records) rig.disk.keepNoRecords();
    rig.dir.write("a.bas", crlf({"SUB Center", "  a", "END SUB"}));
    rig.dir.write("b.bas", crlf({"SUB Center", "  b", "END SUB"}));
    ExtractionRecord record(c.wholeRun ? ExtractionRecord::Scope::kWholeRun
                                       : ExtractionRecord::Scope::kOneExtraction);
    extractAllRoutines(rig.program, "a.bas", record);
    extractAllRoutines(rig.program, "b.bas", record);
    rig.dir.write("a.bas", crlf({"SUB Center", "  a again", "END SUB"}));
    if (c.wholeRun)
      EXPECT_THROW(extractAllRoutines(rig.program, "a.bas", record), SourceDoneEarlier);
    else
      extractAllRoutines(rig.program, "a.bas", record);
    EXPECT_EQ(rig.report.files, c.files);
    if (c.records) {
      EXPECT_EQ(rig.dir.read("Center2.bas"), crlf({"'> SUB Center <", "", "  b", kSubEnd}));
    }
    EXPECT_EQ(rig.dir.read("Center.bas"), crlf({"'> SUB Center <", "", c.center, kSubEnd}));
  }
}

}  // namespace
}  // namespace kestrin::testing
