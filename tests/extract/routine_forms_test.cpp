// Every form of a routine's first and end line, taken and left ordinary:
// the routine files that the extraction of all routines writes for a
// source of each form, and the rows the listing for scripts gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/extract_all.h"
#include "extract/extract_named.h"
#include "extract/extract_rig.h"
#include "extract/script_listing.h"

namespace kestrin::testing {
namespace {

using Strings = std::vector<std::string>;

struct FormCase {
  const char* what;
  Strings source;
  // Each routine file: its name, then its lines.
  std::vector<Strings> files;
  Strings listed;  // --list's rows
};

std::string joined(const Strings& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

const FormCase kForms[] = {
    {"CONSTRUCTOR and DESTRUCTOR; a TYPE field named Operator and a variable Property$ stay "
     "ordinary",
     {"TYPE T", "  Operator AS INTEGER", "  Property AS STRING", "END TYPE", "Property$ = \"x\"",
      "Constructor T ()", "  this.v = 0", "End Constructor", "Destructor T ()", "End Destructor"},
     {{"T.bas", "'> Constructor T () <", "", "  this.v = 0", "'>  End of Constructor  <"},
      {"T2.bas", "'> Destructor T () <", "", "'>  End of Destructor  <"}},
     {"T\tCONSTRUCTOR\t6\t8\tT.bas", "T\tDESTRUCTOR\t9\t10\tT2.bas"}},
    {"OPERATOR and PROPERTY GET; the result's assignments are body lines",
     {"Operator + (a As T, b As T) As T", "  Operator = Type(a.v + b.v)", "End Operator",
      "Property Get Size () As Integer", "  Property = 3", "End Property",
      "Function Twice (x As Integer) As Integer", "  Function = x * 2", "End Function",
      "Operator = (a As T, b As T) As Integer", "  Operator = (a.v = b.v)", "End Operator",
      "operator = 1"},
     {{"_.bas", "'> Operator + (a As T, b As T) As T <", "", "  Operator = Type(a.v + b.v)",
       "'>  End of Operator  <"},
      {"Size.bas", "'> Property Get Size () As Integer <", "", "  Property = 3",
       "'>  End of Property  <"},
      {"Twice.bas", "'> Function Twice (x As Integer) As Integer <", "", "  Function = x * 2",
       "'>  End of Function  <"},
      {"_2.bas", "'> Operator = (a As T, b As T) As Integer <", "", "  Operator = (a.v = b.v)",
       "'>  End of Operator  <"}},
     {"+\tOPERATOR\t1\t3\t_.bas", "Size\tPROPERTY\t4\t6\tSize.bas",
      "Twice\tFUNCTION\t7\t9\tTwice.bas", "=\tOPERATOR\t10\t12\t_2.bas"}},
    {"modifiers in any sequence, a line number before SUB and END SUB",
     {"Public Static Sub S ()", "End Sub", "Friend Function F ()", "End Function",
      "3 SUB CompNames", "10 PRINT", "20 END SUB", "STATIC x AS INTEGER"},
     {{"S.bas", "'> Public Static Sub S () <", "", "'>  End of Subroutine  <"},
      {"F.bas", "'> Friend Function F () <", "", "'>  End of Function  <"},
      {"CompName.bas", "'> 3 SUB CompNames <", "", "10 PRINT", "'>  End of Subroutine  <"}},
     {"S\tSUB\t1\t2\tS.bas", "F\tFUNCTION\t3\t4\tF.bas", "CompNames\tSUB\t5\t7\tCompName.bas"}},
    {"a routine of one line; END IF: END SUB; a string and a comment holding : END SUB",
     {"SUB KeyWait: DO: LOOP UNTIL INKEY$ > \"\": END SUB", "SUB Check (x)",
      "  PRINT \": END SUB\"", "  y = 1 ' : END SUB", "  IF x THEN", "    PRINT x",
      "  END IF: END SUB", "after = 1"},
     {{"KeyWait.bas", "'> SUB KeyWait: DO: LOOP UNTIL INKEY$ > \"\": END SUB <", "",
       "'>  End of Subroutine  <"},
      {"Check.bas", "'> SUB Check (x) <", "", "  PRINT \": END SUB\"", "  y = 1 ' : END SUB",
       "  IF x THEN", "    PRINT x", "  END IF: END SUB", "'>  End of Subroutine  <"}},
     {"KeyWait\tSUB\t1\t1\tKeyWait.bas", "Check\tSUB\t2\t7\tCheck.bas"}},
    {"DEF FN: a block without \"=\" in its first statement, not the one-line form",
     {"DEF FNTwice (a) = a * 2", "DEF FNFact# (X)", "  FNFact# = 1", "END DEF",
      "PRINT FNTwice(2)"},
     {{"FNFact#.bas", "'> DEF FNFact# (X) <", "", "  FNFact# = 1", "'>  End of Function  <"}},
     {"FNFact#\tDEF\t2\t4\tFNFact#.bas"}},
    {"ASM blocks: lines of the routine, up to END ASM or the routine's end line; ASM outside "
     "a routine opens nothing",
     {"Sub Fast ()", "  Asm", "    Sub eax, 1", "  End Asm", "  Asm", "    Function = ebx",
      "End Sub", "Asm", "Sub After", "End Sub"},
     {{"Fast.bas", "'> Sub Fast () <", "", "  Asm", "    Sub eax, 1", "  End Asm", "  Asm",
       "    Function = ebx", "'>  End of Subroutine  <"},
      {"After.bas", "'> Sub After <", "", "'>  End of Subroutine  <"}},
     {"Fast\tSUB\t1\t7\tFast.bas", "After\tSUB\t9\t10\tAfter.bas"}},
    {"comment blocks, nested, outside and inside a routine",
     {"/' kept for later", "SUB Old", "  /' nested '/ still inside", "  /' deeper", "END SUB",
      "  '/", "'/", "SUB Now", "  /' End Sub", "  '/", "END SUB"},
     {{"Now.bas", "'> SUB Now <", "", "  /' End Sub", "  '/", "'>  End of Subroutine  <"}},
     {"Now\tSUB\t8\t11\tNow.bas"}},
    {"the name ends at a blank, a tab, \"(\", \":\" or \"'\"",
     {"Sub Foo()", "End Sub", "SUB T_Print(t As T)", "END SUB", "SUB Quiet' no arguments",
      "END SUB"},
     {{"Foo.bas", "'> Sub Foo() <", "", "'>  End of Subroutine  <"},
      {"T_Print.bas", "'> SUB T_Print(t As T) <", "", "'>  End of Subroutine  <"},
      {"Quiet.bas", "'> SUB Quiet' no arguments <", "", "'>  End of Subroutine  <"}},
     {"Foo\tSUB\t1\t2\tFoo.bas", "T_Print\tSUB\t3\t4\tT_Print.bas",
      "Quiet\tSUB\t5\t6\tQuiet.bas"}},
    {"a UTF-8 byte order mark before the first line hides nothing",
     {"\xEF\xBB\xBFSUB First", "END SUB"},
     {{"First.bas", "'> SUB First <", "", "'>  End of Subroutine  <"}},
     {"First\tSUB\t1\t2\tFirst.bas"}},
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << c.what; }

class RoutineForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(RoutineForms, FilesAndListing) {
  const FormCase& c = GetParam();
  {
    ExtractRig rig(false, /*interactive=*/false);
    rig.dir.write("src.bas", joined(c.source));
    extractAllRoutines(rig.program, "src.bas");
    Strings names;
    for (const Strings& file : c.files) names.push_back(file[0]);
    EXPECT_EQ(rig.report.files, names);
    for (const Strings& file : c.files)
      EXPECT_EQ(rig.dir.read(file[0]), joined(Strings(file.begin() + 1, file.end()))) << file[0];
  }
  ExtractRig rig(false, /*interactive=*/false);
  rig.dir.write("src.bas", joined(c.source));
  listRoutinesForScripts(rig.program, "src.bas");
  EXPECT_EQ(rig.report.listed, c.listed);
}

INSTANTIATE_TEST_SUITE_P(Forms, RoutineForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return "Form" + std::to_string(info.index); });

// The one-routine extraction: a SUB, CONSTRUCTOR or DESTRUCTOR gets its
// empty line before the footer, the other kinds none, and a routine of
// one line none either.
TEST(RoutineForms, OneRoutineExtraction) {
  const struct {
    const char* target;
    Strings source;
    Strings file;
  } cases[] = {
      {"KEYWAIT",
       {"SUB KeyWait: DO: LOOP UNTIL INKEY$ > \"\": END SUB"},
       {"KeyWait.bas", "'> SUB KeyWait: DO: LOOP UNTIL INKEY$ > \"\": END SUB <", "",
        "'>  End of Subroutine  <"}},
      {"CHECK",
       {"SUB Check (x)", "  IF x THEN", "  END IF: END SUB"},
       {"Check.bas", "'> SUB Check (x) <", "", "  IF x THEN", "  END IF: END SUB", "",
        "'>  End of Subroutine  <"}},
      {"STACK",
       {"Destructor Stack ()", "  Erase s", "End Destructor"},
       {"Stack.bas", "'> Destructor Stack () <", "", "  Erase s", "", "'>  End of Destructor  <"}},
      {"SIZE",
       {"Property Get Size () As Integer", "  Property = 3", "End Property"},
       {"Size.bas", "'> Property Get Size () As Integer <", "", "  Property = 3",
        "'>  End of Property  <"}},
      {"FACT",
       {"DEF FNFact# (X)", "  FNFact# = 1", "END DEF"},
       {"FNFact#.bas", "'> DEF FNFact# (X) <", "", "  FNFact# = 1", "'>  End of Function  <"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ExtractRig rig(false, /*interactive=*/false);
    rig.dir.write("src.bas", joined(c.source));
    rig.program.state.targetName = c.target;
    extractNamedRoutine(rig.program, "src.bas");
    EXPECT_EQ(rig.report.files, Strings{c.file[0]});
    EXPECT_EQ(rig.dir.read(c.file[0]), joined(Strings(c.file.begin() + 1, c.file.end())));
  }
}

}  // namespace
}  // namespace kestrin::testing
