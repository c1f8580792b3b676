// The recogniser: lines against what they are, in every form people's
// editors save them, the forms QBasic's editor saves kept as they were.
#include "extract/line_kinds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kestrin::testing {
namespace {

// "first SUB 'Foo (x)'" (the kind and the line from where the name
// begins), "end FUNCTION", "library start", "library end" or "-".
std::string describe(const RecognisedLine& seen, const std::string& line) {
  const char* routine = seen.routine == RoutineKind::Sub ? "SUB" : "FUNCTION";
  switch (seen.kind) {
    case LineKind::kFirstLine:
      return std::string("first ") + routine + " '" + line.substr(seen.nameOffset) + "'";
    case LineKind::kEndLine:
      return std::string("end ") + routine;
    case LineKind::kLibraryStart:
      return "library start";
    case LineKind::kLibraryEnd:
      return "library end";
    case LineKind::kOther:
      break;
  }
  return "-";
}

struct LineCase {
  const char* id;  // the test's name
  std::string line;
  const char* is;  // as describe gives it
};

const LineCase kLineCases[] = {
    // As QBasic's editor saves them: unchanged.
    {"QBasicSub", "SUB Init", "first SUB 'Init'"},
    {"QBasicSubParameters", "SUB PrintReport (title$)", "first SUB 'PrintReport (title$)'"},
    {"QBasicSubStatic", "SUB Show.Menu STATIC", "first SUB 'Show.Menu STATIC'"},
    {"QBasicFunction", "FUNCTION Max% (a%, b%)", "first FUNCTION 'Max% (a%, b%)'"},
    {"QBasicSubAlone", "SUB", "first SUB ''"},
    {"QBasicSubBlank", "SUB ", "first SUB ''"},
    {"QBasicFunctionAlone", "FUNCTION", "first FUNCTION ''"},
    {"QBasicEndSub", "END SUB", "end SUB"},
    {"QBasicEndFunction", "END FUNCTION", "end FUNCTION"},
    {"QBasicEndSubComment", "END SUB ' done", "end SUB"},
    {"QBasicDeclareSub", "DECLARE SUB Beep ()", "-"},
    {"QBasicDeclareFunction", "DECLARE FUNCTION Max% (a%, b%)", "-"},
    // Any letter case.
    {"MixedCaseSub", "Sub Init", "first SUB 'Init'"},
    {"LowerCaseSub", "sub init", "first SUB 'init'"},
    {"MixedCaseFunction", "Function Max%(a%)", "first FUNCTION 'Max%(a%)'"},
    {"OddCaseFunction", "fUnCtIoN x", "first FUNCTION 'x'"},
    {"MixedCaseEndSub", "End Sub", "end SUB"},
    {"LowerCaseEndFunction", "end function", "end FUNCTION"},
    {"MixedEndFunction", "END Function", "end FUNCTION"},
    // Indented, with blanks and tabs.
    {"IndentedSub", "  SUB Tidy", "first SUB 'Tidy'"},
    {"TabIndentedFunction", "\tFUNCTION F", "first FUNCTION 'F'"},
    {"IndentedEndSub", "    End Sub", "end SUB"},
    {"TabIndentedEndFunction", "\t \tend function", "end FUNCTION"},
    {"SevenBlanks", "       sub x", "first SUB 'x'"},
    {"EightBlanksThenEnd", "        End Sub", "end SUB"},
    {"DeepIndent", std::string(12, ' ') + "Sub Deep", "first SUB 'Deep'"},
    {"BlanksAndTabsMixed", " \t \t \t \t \tFUNCTION F", "first FUNCTION 'F'"},
    {"DeepIndentPlain", std::string(9, ' ') + "PRINT x", "-"},
    {"DeepIndentHighByte", std::string(8, ' ') + "\xA0SUB X", "-"},
    {"LongBlankLine", std::string(20, ' '), "-"},
    {"EndWithTwoBlanks", "END  SUB", "end SUB"},
    {"EndWithTab", "END\tFUNCTION", "end FUNCTION"},
    {"EndSubColon", "END SUB: REM", "end SUB"},
    // STATIC, PRIVATE and PUBLIC before the keyword.
    {"StaticSub", "STATIC SUB Counter", "first SUB 'Counter'"},
    {"PrivateSub", "Private Sub Helper ()", "first SUB 'Helper ()'"},
    {"PublicFunction", "PUBLIC FUNCTION Api& (x&)", "first FUNCTION 'Api& (x&)'"},
    {"IndentedStaticFunction", "  static function s", "first FUNCTION 's'"},
    {"ModifierAndTabs", "private\tsub\tx", "first SUB 'x'"},
    {"StaticDeclaration", "STATIC x AS INTEGER", "-"},
    {"StaticAlone", "STATIC", "-"},
    {"PrivateAlone", "PRIVATE ", "-"},
    {"StaticGluedToSub", "STATICSUB X", "-"},
    {"StaticColonSub", "STATIC:SUB X", "-"},
    {"PrivateType", "PRIVATE TYPE Point", "-"},
    {"PrintIsNoPrivate", "PRINT \"SUB X\"", "-"},
    // The name begins at the first byte after the keyword that is no blank.
    {"NameAfterTab", "SUB\tFoo", "first SUB 'Foo'"},
    {"NameAfterTwoBlanks", "SUB  Pad", "first SUB 'Pad'"},
    {"NameAfterBlanksAndTab", "FUNCTION \t Total# (a)", "first FUNCTION 'Total# (a)'"},
    {"OnlyBlanksAfterKeyword", "SUB \t ", "first SUB ''"},
    {"ParenthesisRightAfter", "SUB(x)", "first SUB '(x)'"},
    // No keyword, but a longer word that begins like one.
    {"Subtotal", "SUBTOTAL = 1", "-"},
    {"Subs", "SUBS = 5", "-"},
    {"FunctDotKey", "FUNCT.KEY = 3", "-"},
    {"Functx", "FUNCTX", "-"},
    {"Functional", "FUNCTIONAL x", "-"},
    {"FunctAlone", "FUNCT", "-"},
    {"SubDot", "SUB.X = 1", "-"},
    {"SubUnderscore", "SUB_1 = 2", "-"},
    {"SubDigit", "SUB1 = 3", "-"},
    {"EndSubx", "END SUBX", "-"},
    {"EndFunctx", "END FUNCTX", "-"},
    {"EndFunct", "END FUNCT", "-"},
    {"EndSubDot", "END SUB.X", "-"},
    {"EndGluedToSub", "ENDSUB", "-"},
    {"EndAlone", "END", "-"},
    {"EndBlank", "END ", "-"},
    {"EndIf", "  END IF", "-"},
    {"ExitSub", "EXIT SUB", "-"},
    {"Remark", "REM SUB X", "-"},
    {"Comment", "' SUB X", "-"},
    {"AfterStatement", "x = 1: SUB", "-"},
    {"Empty", "", "-"},
    {"Blanks", " \t ", "-"},
    // QB64's library blocks.
    {"DeclareLibrary", "DECLARE LIBRARY", "library start"},
    {"DeclareLibraryFile", "DECLARE LIBRARY \"mylib\"", "library start"},
    {"DeclareLibraryQuoteRightAfter", "DECLARE LIBRARY\"mylib\"", "library start"},
    {"DeclareCustomtypeLibrary", "DECLARE CUSTOMTYPE LIBRARY", "library start"},
    {"DeclareDynamicLibrary", "DECLARE DYNAMIC LIBRARY \"user32\"", "library start"},
    {"DeclareStaticLibrary", "DECLARE STATIC LIBRARY \"x\"", "library start"},
    {"DeclareLibraryIndentedLower", "  declare dynamic library \"gdi32\"", "library start"},
    {"DeclareLibraryMixedCase", "Declare Library", "library start"},
    {"DeclareLibraryBlanksAndTabs", "DECLARE \t DYNAMIC\tLIBRARY", "library start"},
    {"DeclareLibraryx", "DECLARE LIBRARYX", "-"},
    {"DeclareDynamicGlued", "DECLARE DYNAMICLIBRARY", "-"},
    {"DeclareDynamicAlone", "DECLARE DYNAMIC", "-"},
    {"DeclareStaticSub", "DECLARE STATIC SUB x", "-"},
    {"DeclareGluedToLibrary", "DECLARELIBRARY", "-"},
    {"EndDeclare", "END DECLARE", "library end"},
    {"EndDeclareIndentedMixedCase", "  End Declare", "library end"},
    {"EndDeclareComment", "END DECLARE ' libraries", "library end"},
    {"EndDeclares", "END DECLARES", "-"},
    // Byte 26 inside a line is a byte of the line; bytes above 127 too.
    {"ArrowInName", "SUB \x1A" "Arrow", "first SUB '\x1A" "Arrow'"},
    {"ArrowInString", "PRINT \"\x1A\"", "-"},
    {"ArrowFirst", "\x1ASUB X", "-"},
    {"HighByteInName", "SUB \x81" "ber", "first SUB '\x81" "ber'"},
    {"HighByteBeforeKeyword", "\xA0SUB X", "-"},
    {"HighByteAfterKeyword", "SUB\x81", "first SUB '\x81'"},
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.id; }

class LineKinds : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineKinds, TellsWhatTheLineIs) {
  const LineCase& c = GetParam();
  EXPECT_EQ(describe(recogniseLine(c.line), c.line), c.is) << c.line;
}

INSTANTIATE_TEST_SUITE_P(Lines, LineKinds, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                           return std::string(info.param.id);
                         });

TEST(LineKinds, NameOffsetOfAFirstLineOnly) {
  EXPECT_EQ(routineNameOffset("Private Sub  Helper"), 13u);
  EXPECT_EQ(routineNameOffset("SUB"), 3u);
  // A line that is no first line names nothing.
  EXPECT_EQ(routineNameOffset("SUBTOTAL = 1"), 12u);
  EXPECT_EQ(routineNameOffset("END SUB"), 7u);
}

}  // namespace
}  // namespace kestrin::testing
