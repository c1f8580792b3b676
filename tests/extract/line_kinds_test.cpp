// The recogniser: lines against what they are, in every form people's
// editors save them, the forms QBasic's editor saves kept as they were.
#include "extract/line_kinds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kestrin::testing {
namespace {

// "first SUB 'Foo (x)'" (the kind and the line from where the name
// begins; "first outside OPERATOR ..." for one that begins a routine only
// outside one), "end FUNCTION", "library start", "library end",
// "asm start", "asm end", "comment start" or "-".
std::string describe(const RecognisedLine& seen, const std::string& line) {
  const std::string routine(routineKeyword(seen.routine));
  switch (seen.kind) {
    case LineKind::kFirstLine:
      return std::string(seen.onlyOutsideRoutine ? "first outside " : "first ") + routine + " '" +
             line.substr(seen.nameOffset) + "'";
    case LineKind::kEndLine:
      return "end " + routine;
    case LineKind::kLibraryStart:
      return "library start";
    case LineKind::kLibraryEnd:
      return "library end";
    case LineKind::kAsmStart:
      return "asm start";
    case LineKind::kAsmEnd:
      return "asm end";
    case LineKind::kCommentStart:
      return "comment start";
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
    // FreeBASIC's and VBA's kinds: a blank and a word that is no AS after
    // the keyword.
    {"Constructor", "Constructor Stack ()", "first CONSTRUCTOR 'Stack ()'"},
    {"ConstructorDotted", "constructor Stack.Node (v As Integer)",
     "first CONSTRUCTOR 'Stack.Node (v As Integer)'"},
    {"Destructor", "DESTRUCTOR Stack", "first DESTRUCTOR 'Stack'"},
    {"Operator", "Operator + (a As T, b As T) As T", "first OPERATOR '+ (a As T, b As T) As T'"},
    {"OperatorCast", "Operator T.Cast () As String", "first OPERATOR 'T.Cast () As String'"},
    {"Property", "Property Count () As Integer", "first PROPERTY 'Count () As Integer'"},
    {"PropertyGet", "Property Get Name() As String", "first PROPERTY 'Name() As String'"},
    {"PropertyLetTabs", "property\tlet\t Name(v)", "first PROPERTY 'Name(v)'"},
    {"PropertySet", "Public Property Set Conn(c As Object)", "first PROPERTY 'Conn(c As Object)'"},
    {"PropertyGetGlued", "Property Getter()", "first PROPERTY 'Getter()'"},
    {"PropertyGetAlone", "Property Get", "first PROPERTY 'Get'"},
    {"EndConstructor", "End Constructor", "end CONSTRUCTOR"},
    {"EndDestructor", "END DESTRUCTOR", "end DESTRUCTOR"},
    {"EndOperator", "  end operator", "end OPERATOR"},
    {"EndProperty", "End Property ' get", "end PROPERTY"},
    {"OperatorTypeField", "  Operator AS INTEGER", "-"},
    {"PropertyTypeField", "Property As String", "-"},
    {"PropertyVariable", "Property$ = \"x\"", "-"},
    {"ConstructorAlone", "CONSTRUCTOR", "-"},
    {"ConstructorBlanks", "CONSTRUCTOR  ", "-"},
    {"OperatorParenthesis", "Operator(3) = 5", "-"},
    {"Operators", "OPERATORS = 2", "-"},
    {"DeclareConstructor", "Declare Constructor ()", "-"},
    // Any sequence of modifiers; a line number before a first or end line.
    {"PublicStatic", "Public Static Sub S()", "first SUB 'S()'"},
    {"FriendFunction", "Friend Function F()", "first FUNCTION 'F()'"},
    {"ThreeModifiers", "PRIVATE STATIC  PUBLIC\tSUB X", "first SUB 'X'"},
    {"PrivateProperty", "Private Property Let V(x)", "first PROPERTY 'V(x)'"},
    {"FriendAlone", "FRIEND", "-"},
    {"ModifiersAlone", "PUBLIC STATIC", "-"},
    {"FriendVariable", "FRIENDS = 3", "-"},
    {"LineNumberSub", "3 SUB CompNames", "first SUB 'CompNames'"},
    {"LineNumberEnd", "  120\tEND SUB", "end SUB"},
    {"LineNumberModifier", "10 STATIC SUB X", "first SUB 'X'"},
    {"LineNumberPlain", "10 PRINT \"SUB\"", "-"},
    {"LineNumberGlued", "10SUB X", "-"},
    {"LineNumberAlone", "10", "-"},
    {"TwoLineNumbers", "10 20 SUB X", "-"},
    // A result's assignment never begins a routine; OPERATOR = ( or _
    // does, outside a routine.
    {"FunctionAssigned", "Function = 5", "-"},
    {"FunctionAssignedGlued", "  Function=a+b", "-"},
    {"SubAssigned", "SUB = 1", "-"},
    {"PropertyAssigned", "Property = x", "-"},
    {"ConstructorAssigned", "Constructor = 1", "-"},
    {"OperatorAssigned", "Operator = 1", "-"},
    {"OperatorAssignedVariable", "operator = x + 1", "-"},
    {"OperatorEquals", "Operator = (a As T, b As T) As Integer",
     "first outside OPERATOR '= (a As T, b As T) As Integer'"},
    {"OperatorEqualsGlued", "Operator =(a As T, b As T) As Integer",
     "first outside OPERATOR '=(a As T, b As T) As Integer'"},
    {"OperatorEqualsContinued", "Operator = _", "first outside OPERATOR '= _'"},
    {"OperatorEqualsContinuedComment", "Operator = _' equal", "first outside OPERATOR '= _' equal'"},
    {"OperatorEqualsUnderscoreName", "Operator = _x", "-"},
    // DEF FN: a block when the first statement holds no "=".
    {"DefFn", "DEF FNFact# (X)", "first DEF 'FNFact# (X)'"},
    {"DefFnLower", "  def fnmax(a, b)", "first DEF 'fnmax(a, b)'"},
    {"DefFnStatementAfter", "DEF FNX (a): FNX = a * 2", "first DEF 'FNX (a): FNX = a * 2'"},
    {"DefFnCommentAfter", "DEF FNX ' = twice", "first DEF 'FNX ' = twice'"},
    {"DefFnLineNumber", "40 DEF FNR", "first DEF 'FNR'"},
    {"DefFnOneLine", "DEF FNTwice (a) = a * 2", "-"},
    {"DefFnOneLineGlued", "DEF FNT(a)=a", "-"},
    {"DefFnStringEquals", "DEF FNS$ (a$) = a$ + \"=\"", "-"},
    {"DefSeg", "DEF SEG = &HB800", "-"},
    {"DefSegAlone", "DEF SEG", "-"},
    {"DefInt", "DEFINT A-Z", "-"},
    {"DefNoFn", "DEF Other (x)", "-"},
    {"DefGluedFn", "DEFFNX (a)", "-"},
    {"StaticDef", "STATIC DEF FNX (a)", "-"},
    {"EndDef", "END DEF", "end DEF"},
    {"EndDefLower", "  end def ' fact", "end DEF"},
    // ASM blocks and comment blocks.
    {"Asm", "Asm", "asm start"},
    {"AsmComment", "  ASM ' the loop", "asm start"},
    {"AsmRem", "asm REM the loop", "asm start"},
    {"AsmOneLine", "Asm mov eax, 1", "-"},
    {"AsmVariable", "ASM = 1", "-"},
    {"EndAsm", "End Asm", "asm end"},
    {"EndAsmx", "END ASMX", "-"},
    {"CommentOpen", "/' the stack", "comment start"},
    {"CommentOpenIndented", "  /'", "comment start"},
    {"CommentOpenNested", "/' a /' b '/ c", "comment start"},
    {"CommentClosed", "/' a '/", "-"},
    {"CommentClosedCode", "/' a '/ SUB X", "-"},
    {"CommentNestedClosed", "/' a /' b '/ '/", "-"},
    {"SlashAlone", "/ 2", "-"},
    {"CommentAfterCode", "x = 1 /' a", "-"},
    {"CommentAfterLineNumber", "10 /' a", "-"},
    // The name: after the keyword and its blanks.
    {"NameThenColon", "SUB KeyWait: DO: LOOP", "first SUB 'KeyWait: DO: LOOP'"},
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
