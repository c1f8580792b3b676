// Routine files: their layout, their names, and that none of them ever
// replaces a file it should not.
#include "extract/routine_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/extract_all.h"
#include "extract/extract_named.h"
#include "extract/extract_rig.h"
#include "extract/routine_names.h"

namespace kestrin::testing {
namespace {

using Files = std::vector<std::string>;

TEST(RoutineFile, LayoutInBothExtractions) {
  const std::string source =
      crlf({"SUB ShowTotal (t AS INTEGER)", "  PRINT t", "END SUB"});
  {
    ExtractRig rig;
    rig.dir.write("total.bas", source);
    extractAllRoutines(rig.program, "total.bas");
    EXPECT_EQ(rig.dir.read("ShowTota.bas"),
              crlf({"'> SUB ShowTotal (t AS INTEGER) <", "", "  PRINT t",
                    "'>  End of Subroutine  <"}));
  }
  {
    ExtractRig rig;
    rig.dir.write("total.bas", source);
    rig.program.state.targetName = "SHOWTOTAL";
    extractNamedRoutine(rig.program, "total.bas");
    EXPECT_EQ(rig.dir.read("ShowTota.bas"),
              crlf({"'> SUB ShowTotal (t AS INTEGER) <", "", "  PRINT t", "",
                    "'>  End of Subroutine  <"}));
  }
}

TEST(RoutineFile, NameTakenFromTheFirstLine) {
  const struct {
    const char* firstLine;
    const char* fileName;
  } cases[] = {
      {"SUB PrintReport (title$)", "PrintRep.bas"},  // cut to 8
      {"FUNCTION Max% (a%, b%)", "Max%.bas"},        // type suffix kept
      {"SUB Init", "Init.bas"},                      // no blank after it
      {"SUB Show.Menu", "ShowMen.bas"},   // cut to Show.Men, dot removed
      {"SUB A.B", "A.B.bas"},             // 3 characters keep their dot
      {"SUB", "unknown.bas"},
      {"SUB ", "unknown.bas"},
      {"FUNCTION", "unknown.bas"},
      {"SUB  Pad", " Pad.bas"},           // rest begins with a blank
      {"SUBTOTAL = 1", "OTAL.bas"},       // any line beginning SUB
      {"FUNCTIONAL x", "L.bas"},          // the name starts at position 10
      {"SUB ../x", ".._x.bas"},           // never outside the directory
      {"SUB /etc/x", "_etc_x.bas"},
      {"SUB a\\b.c.d", "a_bcd.bas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    ExtractRig rig;
    rig.dir.write("src.bas", crlf({c.firstLine, "END SUB"}));
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.report.files, Files{c.fileName});
    EXPECT_EQ(rig.dir.read(c.fileName),
              crlf({"'> " + std::string(c.firstLine) + " <", "",
                    "'>  End of Subroutine  <"}));
  }
}

TEST(RoutineFile, HeaderShowsAtMost74CharactersOfTheFirstLine) {
  for (std::size_t length : {74u, 75u, 80u}) {
    SCOPED_TRACE(length);
    ExtractRig rig;
    std::string firstLine = "SUB Long ";
    for (char c = 'a'; firstLine.size() < length; c = c == 'z' ? 'a' : c + 1)
      firstLine += c;
    rig.dir.write("src.bas", crlf({firstLine, "END SUB"}));
    extractAllRoutines(rig.program, "src.bas");
    const std::string header = "'> " + firstLine.substr(0, 74) + " <";
    EXPECT_EQ(header.size(), 79u);
    EXPECT_EQ(rig.dir.read("Long.bas"),
              crlf({header, "", "'>  End of Subroutine  <"}));
  }
}

TEST(RoutineFileName, NumberedNamesKeepEightCharacters) {
  const struct {
    const char* bare;
    int number;
    const char* numbered;
  } cases[] = {
      {"ReportHe", 2, "ReportH2"}, {"ReportHe", 9, "ReportH9"},
      {"ReportHe", 10, "Report10"}, {"Init", 2, "Init2"},
      {"unknown", 2, "unknown2"},   {"Show.Men", 2, "Show.Me2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(numberedName(c.bare, c.number), c.numbered) << c.bare;
}

// A name that would replace something gets the first free numbered one.
TEST(RoutineFile, NamesThatWouldReplaceSomethingAreNumbered) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    Files fileNames;
  } cases[] = {
      {"routines agreeing in 8 characters",
       {"SUB PercolateDown", "END SUB", "SUB PercolateUp", "END SUB"},
       {"Percolat.bas", "Percola2.bas"}},
      {"short names",
       {"SUB Init", "END SUB", "FUNCTION Init", "END FUNCTION", "SUB Init",
        "END SUB"},
       {"Init.bas", "Init2.bas", "Init3.bas"}},
      {"letter case ignored",
       {"SUB Init", "END SUB", "SUB INIT", "END SUB"},
       {"Init.bas", "INIT2.bas"}},
      {"empty names",
       {"SUB", "END SUB", "FUNCTION", "END FUNCTION"},
       {"unknown.bas", "unknown2.bas"}},
      {"a routine named like its source file",
       {"SUB Src", "END SUB"},
       {"Src2.bas"}},
      {"a routine inside an unended one of the same name",
       {"SUB Init", "  a", "SUB Init", "  b", "END SUB"},
       {"Init.bas", "Init2.bas"}},
      {"a dotted name",
       {"SUB Show.Menu", "END SUB", "SUB Show.Menu", "END SUB"},
       {"ShowMen.bas", "ShowMe2.bas"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    std::string source;
    for (const std::string& line : c.lines) source += line + "\r\n";
    rig.dir.write("src.bas", source);
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.report.files, c.fileNames);
    for (const std::string& name : c.fileNames)
      EXPECT_TRUE(rig.dir.read(name).starts_with("'> ")) << name;
    EXPECT_EQ(rig.dir.read("src.bas"), source);
  }
}

TEST(RoutineFile, TenRoutinesOfOneNameCountToTen) {
  ExtractRig rig;
  std::string source;
  for (int i = 0; i < 10; ++i) source += crlf({"SUB ReportHeader", "END SUB"});
  rig.dir.write("src.bas", source);
  extractAllRoutines(rig.program, "src.bas");
  EXPECT_EQ(rig.report.files,
            (Files{"ReportHe.bas", "ReportH2.bas", "ReportH3.bas",
                   "ReportH4.bas", "ReportH5.bas", "ReportH6.bas",
                   "ReportH7.bas", "ReportH8.bas", "ReportH9.bas",
                   "Report10.bas"}));
}

TEST(RoutineFile, FilesInTheDirectoryBeforehand) {
  const std::string routine = crlf({"SUB Init", "  x = 1", "END SUB"});
  const std::string written =
      crlf({"'> SUB Init <", "", "  x = 1", "'>  End of Subroutine  <"});
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before;
    const char* fileName;
  } cases[] = {
      {"a user's file is kept", {{"Init.bas", "PRINT 1\r\n"}}, "Init2.bas"},
      {"a user's file in other letters is kept",
       {{"INIT.BAS", "PRINT 1\r\n"}},
       "Init2.bas"},
      {"a user's file of one byte 26 is kept", {{"Init.bas", "\x1A"}},
       "Init2.bas"},
      {"several users' files are kept",
       {{"Init.bas", "A\r\n"}, {"Init2.bas", "B\r\n"}},
       "Init3.bas"},
      {"an empty file is used", {{"Init.bas", ""}}, "Init.bas"},
      {"a routine file of an earlier run is replaced",
       {{"Init.bas", crlf({"'> SUB Init (old) <", "", "old body"})}},
       "Init.bas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    for (const auto& [name, bytes] : c.before) rig.dir.write(name, bytes);
    rig.dir.write("src.bas", routine);
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.report.files, Files{c.fileName});
    EXPECT_EQ(rig.dir.read(c.fileName), written);
    for (const auto& [name, bytes] : c.before)
      if (name != c.fileName) {
        EXPECT_EQ(rig.dir.read(name), bytes) << name;
      }
  }
}

TEST(RoutineFile, ExtractingTwiceGivesTheSameFiles) {
  ExtractRig rig;
  rig.dir.write("src.bas",
                crlf({"SUB Init", "END SUB", "SUB Init", "END SUB"}));
  extractAllRoutines(rig.program, "src.bas");
  extractAllRoutines(rig.program, "src.bas");
  EXPECT_EQ(rig.report.files,
            (Files{"Init.bas", "Init2.bas", "Init.bas", "Init2.bas"}));
}

TEST(RoutineFile, CounterGuardOpensNothing) {
  ExtractRig rig;
  rig.program.state.currentLine = "SUB Init";
  rig.program.state.routineCount = 0;
  EXPECT_THROW(openSubFile(rig.program), ProgramEnd);
  EXPECT_TRUE(rig.report.files.empty());
  EXPECT_FALSE(rig.dir.exists("Init.bas"));
  EXPECT_EQ(rig.program.exitStatus, 1);
}

TEST(RoutineFile, RefusedNameReportsTheOpenStretch) {
  const struct {
    const char* firstLine;
    int lineNumber;
  } cases[] = {{"SUB a<b", 970}, {"FUNCTION a<b", 850}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    ExtractRig rig;
    rig.dir.write("src.bas", crlf({c.firstLine}));
    try {
      extractAllRoutines(rig.program, "src.bas");
      ADD_FAILURE() << "no error";
    } catch (const BasicError& e) {
      EXPECT_EQ(e.errorNumber(), 64);
      EXPECT_EQ(e.lineNumber(), c.lineNumber);
    }
  }
}

}  // namespace
}  // namespace kestrin::testing
