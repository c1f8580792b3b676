// The listing for scripts: where each routine stands, its name field, and
// that the routine file it names is the one an extraction would write,
// while the listing itself writes nothing.
#include "extract/script_listing.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "extract/extract_all.h"
#include "extract/extract_named.h"
#include "extract/extract_rig.h"

namespace kestrin::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// "SUB 2-4 SUB Hello (n)": kind, first and end line, first line.
std::string describe(const RoutineSpan& span) {
  return std::string(routineKeyword(span.kind)) + " " + std::to_string(span.firstLine) + "-" + std::to_string(span.endLine) + " " +
         span.firstLineText;
}

TEST(RoutineSpans, WhereEachRoutineStands) {
  const struct {
    const char* what;
    const char* target;  // nullptr: every routine
    Strings lines;
    Strings spans;
  } cases[] = {
      {"ended routines",
       nullptr,
       {"REM", "SUB Hello (n)", "  PRINT n", "END SUB", "FUNCTION F", "END SUB"},
       {"SUB 2-4 SUB Hello (n)", "FUNCTION 5-6 FUNCTION F"}},
      {"cut short by the next first line, then unended",
       nullptr,
       {"SUB A", "  a", "  Sub B", "function c", "  x", "  y"},
       {"SUB 1-2 SUB A", "SUB 3-3   Sub B", "FUNCTION 4-6 function c"}},
      {"end lines outside a routine",
       nullptr,
       {"END SUB", "SUB A", "END FUNCTION", "END SUB"},
       {"SUB 2-3 SUB A"}},
      {"no routine", nullptr, {"REM", "SUBTOTAL = 0", "FUNCT.KEY = 3", "END SUB"}, {}},
      {"a library block begins and ends nothing",
       nullptr,
       {"DECLARE CUSTOMTYPE LIBRARY", "SUB X", "END SUB", "END DECLARE", "Sub Y", "End Sub"},
       {"SUB 5-6 Sub Y"}},
      {"no lines", nullptr, {}, {}},
      {"the named form takes only wanted routines",
       "FOO",
       {"SUB Bar", "END SUB", "SUB Foo", "SUB Bar", "END SUB", "FUNCTION Food"},
       {"SUB 3-5 SUB Foo", "FUNCTION 6-6 FUNCTION Food"}},
      {"the named form: a wanted first line cuts a wanted routine short",
       "FOO",
       {"SUB Foo", "  a", "SUB FooBar", "END FUNCTION"},
       {"SUB 1-2 SUB Foo", "SUB 3-4 SUB FooBar"}},
      {"a routine of one line, cutting the one open short",
       nullptr,
       {"SUB A", "  a", "SUB KeyWait: DO: LOOP UNTIL INKEY$ > \"\": END SUB", "Sub B", "End If: End Sub"},
       {"SUB 1-2 SUB A", "SUB 3-3 SUB KeyWait: DO: LOOP UNTIL INKEY$ > \"\": END SUB",
        "SUB 4-5 Sub B"}},
      {"the kinds of today's BASIC",
       nullptr,
       {"Constructor T ()", "End Constructor", "Operator + (a As T) As T", "End Operator",
        "Property Get N () As Integer", "End Property", "DEF FNFact# (X)", "END DEF"},
       {"CONSTRUCTOR 1-2 Constructor T ()", "OPERATOR 3-4 Operator + (a As T) As T",
        "PROPERTY 5-6 Property Get N () As Integer", "DEF 7-8 DEF FNFact# (X)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoutineSpans spans(c.target ? SplitRules::namedRoutines(c.target)
                                : SplitRules::everyRoutine());
    Strings got;
    for (const std::string& line : c.lines)
      for (const RoutineSpan& span : spans.line(line)) got.push_back(describe(span));
    if (const RoutineSpan* span = spans.finish()) got.push_back(describe(*span));
    EXPECT_EQ(got, c.spans);
  }
}

TEST(ScriptListing, NameField) {
  const struct {
    const char* firstLine;
    const char* name;
  } cases[] = {
      {"SUB Hello (n)", "Hello"},
      {"SUB Hello(n)", "Hello"},
      {"SUB PrintReportHeader", "PrintReportHeader"},  // whole
      {"FUNCTION Max% (a%, b%)", "Max%"},
      {"SUB Show.Menu STATIC", "Show.Menu"},
      {"SUB  Pad", "Pad"},  // leading blanks skipped
      {"SUB\tTabbed", "Tabbed"},
      {"SUB a\tb", "a"},  // a tab would split the fields
      {"SUB", ""},
      {"SUB   ", ""},
      {"SUB (x)", ""},
      {"  Private Sub Helper ()", "Helper"},
      {"static function Count%", "Count%"},
      {"SUB KeyWait: DO: LOOP", "KeyWait"},
      {"SUB Quiet' no parameters", "Quiet"},
      {"Property Get Name() As String", "Name"},
      {"Operator + (a As T, b As T) As T", "+"},
      {"DEF FNFact# (X)", "FNFact#"},
  };
  for (const auto& c : cases) EXPECT_EQ(listedRoutineName(c.firstLine), c.name) << c.firstLine;
}

TEST(ScriptListing, LineHasFiveFieldsApartByTabs) {
  RoutineSpan span{RoutineKind::Function, 30, 32, "FUNCTION Max% (a%, b%)"};
  EXPECT_EQ(listingLine(span, "Max%.bas"), "Max%\tFUNCTION\t30\t32\tMax%.bas");
  // The second field is the first line's keyword.
  span = {RoutineKind::Destructor, 4, 9, "Destructor Stack ()"};
  EXPECT_EQ(listingLine(span, "Stack.bas"), "Stack\tDESTRUCTOR\t4\t9\tStack.bas");
}

// Over several sources a sixth field names the source; a tab, a line
// end or an escape in the output directory's or the source's path shows
// as "?", so that every line keeps its fields.
TEST(ScriptListing, LineOfSeveralSourcesNamesTheSource) {
  RoutineSpan span{RoutineKind::Sub, 1, 3, "SUB Center (t$)"};
  EXPECT_EQ(listingLine(span, "parts/Center2.bas", "games/b.bas"),
            "Center\tSUB\t1\t3\tparts/Center2.bas\tgames/b.bas");
  EXPECT_EQ(listingLine(span, "p\tq/Center.bas", "a\nb\x1b[2J.bas"),
            "Center\tSUB\t1\t3\tp?q/Center.bas\ta?b?[2J.bas");
}

// A source's bytes never steer the terminal that shows the listing: an
// escape sequence, a bell or a DEL in a routine's name shows as "?".
// Bytes of 128 and above are code page 437 letters and stay.
TEST(ScriptListing, ControlBytesOfTheNameShowAsQuestionMarks) {
  const struct {
    std::string firstLine;
    std::string shown;
  } cases[] = {
      {"SUB \x1b]0;owned\x07Go (x)", "?]0;owned?Go"},
      {"SUB \x1b[2J", "?[2J"},
      {std::string("SUB a\0b\x7f\x01", 9), "a?b??"},
      {"SUB Gr\x81\xe1" "e", "Gr\x81\xe1" "e"},
  };
  for (const auto& c : cases) {
    RoutineSpan span{RoutineKind::Sub, 1, 2, c.firstLine};
    EXPECT_EQ(listingLine(span, "x.bas"), c.shown + "\tSUB\t1\t2\tx.bas") << c.shown;
  }
}

// Every entry of the current directory with what it holds, so that a
// listing can be seen to change nothing.
std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const fs::path& path = entry.path();
    std::string what;
    if (entry.is_symlink())
      what = "link to " + fs::read_symlink(path).string();
    else if (entry.is_regular_file()) {
      struct stat info{};
      stat(path.c_str(), &info);
      what = std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_nsec) + " " +
             std::to_string(info.st_mtim.tv_sec) + " " + std::to_string(info.st_mode) + " " +
             std::to_string(fs::file_size(path));
    } else
      what = "other";
    entries[path.string()] = what;
  }
  return entries;
}

// The file field of each listed line.
Strings fileFields(const Strings& lines) {
  Strings files;
  for (const std::string& line : lines) files.push_back(line.substr(line.rfind('\t') + 1));
  return files;
}

// The listing names the routine files that the extraction then writes,
// whatever stands in the directory, and changes nothing itself.
TEST(ScriptListing, NamesTheFilesThatTheExtractionWrites) {
  const struct {
    const char* what;
    Strings lines;
    const char* target;  // nullptr: every routine
    std::function<void(ScratchDir&)> before;
  } cases[] = {
      {"a foreign file at the name",
       {"REM", "SUB Hello (n)", "  PRINT n", "END SUB"},
       nullptr,
       [](ScratchDir& d) { d.write("Hello.bas", "PRINT 1\r\n"); }},
      {"routine files of another source, and of none",
       {"SUB Hello", "END SUB", "SUB Old", "END SUB"},
       nullptr,
       [](ScratchDir& d) {
         d.write("Hello.bas", "'> SUB Hello <\r\n");
         d.write("Old.bas", "'> SUB Old <\r\n");
         const std::string other = "/elsewhere/a.bas";
         ASSERT_EQ(setxattr("Hello.bas", "user.kestrin.source", other.data(), other.size(), 0), 0);
       }},
      {"routines agreeing in 8 characters",
       {"SUB PercolateDown", "END SUB", "SUB PercolateUp", "END SUB", "SUB PERCOLATED"},
       nullptr,
       [](ScratchDir&) {}},
      {"a routine named like its source, and a hard link to it",
       {"SUB Src", "END SUB", "SUB Link", "END SUB"},
       nullptr,
       [](ScratchDir&) { fs::create_hard_link("src.bas", "Link.bas"); }},
      {"an empty file, a routine file in other letters, a symbolic link",
       {"SUB Init", "END SUB", "SUB Old", "END SUB", "SUB Lnk", "END SUB", "SUB Init"},
       nullptr,
       [](ScratchDir& d) {
         d.write("Init.bas", "");
         d.write("OLD.BAS", "'> SUB Old <\r\n");
         fs::create_symlink("Init.bas", "Lnk.bas");
       }},
      {"numbered names of several bare names",
       {"SUB Step1000", "SUB Step1001", "SUB Step1000", "SUB Step1002", "SUB Step1000"},
       nullptr,
       [](ScratchDir&) {}},
      {"a directory and a pipe at the names",
       {"FUNCTION Dir", "END FUNCTION", "SUB Pipe", "END SUB"},
       nullptr,
       [](ScratchDir&) {
         fs::create_directory("Dir.bas");
         ASSERT_EQ(mkfifo("Pipe.bas", 0644), 0);
       }},
      {"the named form",
       {"SUB Foo", "END SUB", "SUB Bar", "END SUB", "SUB FOO", "END SUB", "FUNCTION Food"},
       "FOO",
       [](ScratchDir& d) { d.write("Food.bas", "x\r\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source;
    for (const std::string& line : c.lines) source += line + "\r\n";
    Strings listed;
    {
      ExtractRig rig(false, /*interactive=*/false);
      rig.dir.write("src.bas", source);
      c.before(rig.dir);
      if (c.target) rig.program.state.targetName = c.target;
      const auto before = snapshot();
      listRoutinesForScripts(rig.program, "src.bas");
      EXPECT_EQ(snapshot(), before);
      EXPECT_TRUE(rig.report.files.empty());
      EXPECT_TRUE(rig.report.messages.empty());
      listed = rig.report.listed;
    }
    ExtractRig rig(false, /*interactive=*/false);
    rig.dir.write("src.bas", source);
    c.before(rig.dir);
    if (c.target) {
      rig.program.state.targetName = c.target;
      extractNamedRoutine(rig.program, "src.bas");
    } else {
      extractAllRoutines(rig.program, "src.bas");
    }
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(fileFields(listed), rig.report.files);
  }
}

TEST(ScriptListing, TheWholeLines) {
  ExtractRig rig(false, /*interactive=*/false);
  rig.dir.write("src.bas", crlf({"SUB Hello (n)", "  PRINT n", "END SUB", "  Private Sub\tTidy",
                                 "FUNCTION Hello", "  x"}));
  rig.dir.write("Hello.bas", "PRINT 1\r\n");
  listRoutinesForScripts(rig.program, "src.bas");
  EXPECT_EQ(rig.report.listed, (Strings{"Hello\tSUB\t1\t3\tHello2.bas",
                                        "Tidy\tSUB\t4\t4\tTidy.bas",
                                        "Hello\tFUNCTION\t5\t6\tHello3.bas"}));
}

// The listing counts routines as the extraction does: the routine after
// the 32,767th is error 6, in line 1700, once the routines before it are
// listed.
TEST(ScriptListing, StopsWhereTheExtractionStops) {
  for (const int routines : {32767, 32768}) {
    SCOPED_TRACE(routines);
    ExtractRig rig(false, /*interactive=*/false);
    std::string source;
    for (int i = 1; i <= routines; ++i) source += "SUB R" + std::to_string(i) + "\r\n";
    rig.dir.write("src.bas", source);
    int error = 0;
    try {
      listRoutinesForScripts(rig.program, "src.bas");
    } catch (const BasicError& e) {
      error = e.errorNumber();
      EXPECT_EQ(e.lineNumber(), 1700);
    }
    EXPECT_EQ(error, routines > 32767 ? 6 : 0);
    ASSERT_EQ(rig.report.listed.size(), 32767u);
    EXPECT_EQ(rig.report.listed.back(), "R32767\tSUB\t32767\t32767\tR32767.bas");
  }
}

TEST(ScriptListing, MissingSourceIsReportedWithLine1700) {
  ExtractRig rig(false, /*interactive=*/false);
  try {
    listRoutinesForScripts(rig.program, "gone.bas");
    ADD_FAILURE() << "no error";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.errorNumber(), 53);
    EXPECT_EQ(e.lineNumber(), 1700);
  }
}

}  // namespace
}  // namespace kestrin::testing
