// The routine splitter: lines in, what the extraction does with each
// out; and, over many sources, that routine files made by its word are
// byte for byte those that both extractions write.
#include "extract/routine_splitter.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "extract/extract_all.h"
#include "extract/extract_named.h"
#include "extract/extract_rig.h"

namespace kestrin::testing {
namespace {

std::string kindName(RoutineKind kind) { return std::string(routineKeyword(kind)); }

// The actions of one line in a few words, in the order they are done:
// "close" (an unended routine file, without footer), "begin SUB",
// "line" (a body line) or "empty line" (line 2), then "empty line" and
// "footer FUNCTION", "-" (nothing).
std::string describe(const LineActions& a) {
  std::vector<std::string> words;
  if (a.closeUnended) words.emplace_back("close");
  if (a.begin) words.push_back("begin " + kindName(a.kind));
  if (a.copy == CopiedLine::kLine) words.emplace_back("line");
  if (a.copy == CopiedLine::kEmptyLine) words.emplace_back("empty line");
  if (a.end && a.emptyLineBeforeFooter) words.emplace_back("empty line");
  if (a.end) words.push_back("footer " + kindName(a.endKind));
  if (words.empty()) return "-";
  std::string text = words[0];
  for (std::size_t i = 1; i < words.size(); ++i) text += ", " + words[i];
  return text;
}

struct SplitCase {
  const char* what;
  const char* target;  // nullptr: the extraction of all routines
  std::vector<std::pair<std::string, std::string>> lines;  // line, its actions
  const char* atEnd;  // "close" or "-"
};

const SplitCase kCases[] = {
    {"a SUB and a FUNCTION",
     nullptr,
     {{"REM start", "-"},
      {"SUB A", "begin SUB, empty line"},
      {"  a", "line"},
      {"", "line"},
      {"END SUB", "footer SUB"},
      {"  between", "-"},
      {"FUNCTION B", "begin FUNCTION, empty line"},
      {"END FUNCTION", "footer FUNCTION"}},
     "-"},
    {"keywords are whole words in any letter case, after any blanks",
     nullptr,
     {{"SUB", "begin SUB, empty line"},
      {"  SUB Tidy", "close, begin SUB, empty line"},
      {"sub tidy", "close, begin SUB, empty line"},
      {"  END SUB", "footer SUB"},
      {"end sub", "-"},
      {"Private Function F", "begin FUNCTION, empty line"},
      {"END SU", "line"},
      {"FUNC", "line"},
      {"END FUNC", "line"},
      {"SUBTOTAL = 1", "line"},
      {"SUBS = 5", "line"},
      {"FUNCT.KEY = 3", "line"},
      {"FUNCTx", "line"},
      {"FUNCTIONAL x", "line"},
      {"END SUBROUTINE", "line"},
      {"END FUNCTx", "line"},
      {"END FUNCT", "line"},
      {"\tEND  Function", "footer FUNCTION"}},
     "-"},
    {"the footer follows the end line",
     nullptr,
     {{"SUB A", "begin SUB, empty line"},
      {"END FUNCTION", "footer FUNCTION"},
      {"FUNCTION B", "begin FUNCTION, empty line"},
      {"END SUB", "footer SUB"}},
     "-"},
    {"end lines outside a routine are passed over",
     nullptr,
     {{"END SUB", "-"}, {"END FUNCTION", "-"}, {"SUB A", "begin SUB, empty line"},
      {"END SUB", "footer SUB"}, {"END FUNCTION", "-"}},
     "-"},
    {"a first line inside a routine closes it and begins the next",
     nullptr,
     {{"SUB Outer", "begin SUB, empty line"},
      {"  a", "line"},
      {"  Sub Inner", "close, begin SUB, empty line"},
      {"FUNCTION F", "close, begin FUNCTION, empty line"},
      {"END SUB", "footer SUB"},
      {"  c", "-"}},
     "-"},
    {"a routine without end line takes the rest and is closed at the end",
     nullptr,
     {{"SUB Tail", "begin SUB, empty line"}, {"  x", "line"}, {"END SUBX", "line"}},
     "close"},
    {"a library block: nothing begins or ends in it, up to and including its end",
     nullptr,
     {{"DECLARE LIBRARY \"mylib\"", "-"},
      {"  SUB Ext (BYVAL x&)", "-"},
      {"  FUNCTION F& ()", "-"},
      {"END SUB", "-"},
      {"DECLARE DYNAMIC LIBRARY", "-"},
      {"End Declare", "-"},
      {"SUB Real", "begin SUB, empty line"},
      {"END DECLARE", "line"},
      {"END SUB", "footer SUB"}},
     "-"},
    {"a library block inside a routine is copied and ends nothing",
     nullptr,
     {{"SUB Host", "begin SUB, empty line"},
      {"Declare CustomType Library", "line"},
      {"  Sub Ext", "line"},
      {"  End Sub", "line"},
      {"End Declare", "line"},
      {"End Sub", "footer SUB"}},
     "-"},
    {"no lines", nullptr, {}, "-"},
    {"the named form: the name anywhere in the capitalised first line",
     "FOO",
     {{"SUB Foo (x)", "begin SUB, empty line"},
      {"END SUB", "empty line, footer SUB"},
      {"SUB Other", "-"},
      {"  o", "-"},
      {"END SUB", "-"},
      {"SUB Tally (foo%)", "begin SUB, empty line"},
      {"END FUNCTION", "footer FUNCTION"},
      {"FUNCTION Food", "begin FUNCTION, empty line"},
      {"END FUNCTION", "footer FUNCTION"},
      {"SUBFOO = 1", "-"},
      {"sub foo", "begin SUB, empty line"},
      {"  SUB Foo", "close, begin SUB, empty line"},
      {"  end sub", "empty line, footer SUB"}},
     "-"},
    {"the named form: other first lines inside a wanted routine are body lines",
     "FOO",
     {{"SUB Foo", "begin SUB, empty line"},
      {"SUB Bar", "line"},
      {"FUNCTION Bar", "line"},
      {"SUBTOTAL = 1", "line"},
      {"END SUB", "empty line, footer SUB"},
      {"END SUB", "-"}},
     "-"},
    {"the named form: a wanted first line inside a wanted routine",
     "FOO",
     {{"SUB Foo", "begin SUB, empty line"},
      {"  a", "line"},
      {"  sub foobar", "close, begin SUB, empty line"},
      {"  b", "line"},
      {"END FUNCTION", "footer FUNCTION"}},
     "-"},
    {"the named form: the keyword itself may hold the name",
     "B",
     {{"END SUB", "-"},
      {"FUNCTION Fa", "-"},
      {"END FUNCTION", "-"},
      {"SUB A", "begin SUB, empty line"},
      {"END SUB", "empty line, footer SUB"}},
     "-"},
    {"the named form: a wanted routine without end line",
     "TAIL",
     {{"SUB Tail", "begin SUB, empty line"}, {"  x", "line"}, {"FUNCTION Other", "line"}},
     "close"},
    {"the named form: a library block begins nothing",
     "FOO",
     {{"DECLARE STATIC LIBRARY", "-"},
      {"SUB Foo", "-"},
      {"END DECLARE", "-"},
      {"SUB Foo", "begin SUB, empty line"},
      {"END SUB", "empty line, footer SUB"}},
     "-"},
    {"the named form: only a to z are capitalised",
     "\x81X",
     {{"SUB \x81x", "begin SUB, empty line"},
      {"END SUB", "empty line, footer SUB"},
      {"SUB \x9Ax", "-"},
      {"SUB \x81", "-"}},
     "-"},
    {"today's kinds: each end line chooses its footer; the named form ends CONSTRUCTOR and "
     "DESTRUCTOR as a SUB",
     "T",
     {{"Constructor T ()", "begin CONSTRUCTOR, empty line"},
      {"End Constructor", "empty line, footer CONSTRUCTOR"},
      {"Destructor T ()", "begin DESTRUCTOR, empty line"},
      {"End Destructor", "empty line, footer DESTRUCTOR"},
      {"Operator T.Cast () As String", "begin OPERATOR, empty line"},
      {"End Operator", "footer OPERATOR"},
      {"Property T.Size () As Integer", "begin PROPERTY, empty line"},
      {"End Property", "footer PROPERTY"},
      {"DEF FNT (x)", "begin DEF, empty line"},
      {"END DEF", "footer DEF"}},
     "-"},
    {"a result's assignment and a TYPE field are body lines; OPERATOR = ( only outside",
     nullptr,
     {{"Operator AS INTEGER", "-"},
      {"Function F () As Integer", "begin FUNCTION, empty line"},
      {"  Function = 5", "line"},
      {"  Property = x", "line"},
      {"  Operator = (a)", "line"},
      {"  Operator AS INTEGER", "line"},
      {"End Function", "footer FUNCTION"},
      {"Operator = (a As T, b As T) As Integer", "begin OPERATOR, empty line"},
      {"  Operator = (a.v = b.v)", "line"},
      {"End Operator", "footer OPERATOR"}},
     "-"},
    {"a line whose last statement ends the routine is its last body line",
     nullptr,
     {{"SUB A", "begin SUB, empty line"},
      {"  IF x THEN", "line"},
      {"  END IF: END SUB", "line, footer SUB"},
      {"FUNCTION F", "begin FUNCTION, empty line"},
      {"  NEXT: End Function ' done", "line, footer FUNCTION"},
      {"x = 1: END SUB", "-"},
      {"SUB B", "begin SUB, empty line"},
      {"  PRINT \": END SUB\"", "line"},
      {"  x = 1 ' : END SUB", "line"},
      {"  x = 1: REM : END SUB", "line"},
      {"  END IF: END SUB:", "line, footer SUB"}},
     "-"},
    {"a routine of one line, in the named form without a second empty line",
     "KEY",
     {{"SUB KeyWait: DO: LOOP UNTIL INKEY$ > \"\": END SUB", "begin SUB, empty line, footer SUB"},
      {"  after", "-"},
      {"SUB KeyHit", "begin SUB, empty line"},
      {"SUB KeyTwo: END SUB", "close, begin SUB, empty line, footer SUB"},
      {"SUB Other: END SUB", "-"},
      {"SUB KeyOpen: PRINT", "begin SUB, empty line"},
      {"SUB Other: END SUB", "line, empty line, footer SUB"}},
     "-"},
    {"ASM blocks: inside a routine, up to END ASM or the routine's end line",
     nullptr,
     {{"Asm", "-"},
      {"SUB A", "begin SUB, empty line"},
      {"END SUB", "footer SUB"},
      {"SUB B", "begin SUB, empty line"},
      {"  Asm ' the loop", "line"},
      {"    Sub eax, 1", "line"},
      {"    loop1: dec ecx: end sub", "line"},
      {"  End Asm", "line"},
      {"  Asm", "line"},
      {"    Function ebx", "line"},
      {"End Sub", "footer SUB"},
      {"Sub C", "begin SUB, empty line"},
      {"End Sub", "footer SUB"}},
     "-"},
    {"comment blocks, nested: nothing begins or ends in them",
     nullptr,
     {{"/' a routine kept for later", "-"},
      {"SUB Old", "-"},
      {"  /' nested", "-"},
      {"END SUB", "-"},
      {"  '/ still open", "-"},
      {"'/ SUB After", "-"},
      {"SUB A", "begin SUB, empty line"},
      {"  /' a /' b '/ c", "line"},
      {"  End Sub", "line"},
      {"  '/", "line"},
      {"  /' closed '/", "line"},
      {"End Sub", "footer SUB"}},
     "-"},
    {"a comment block inside a library block",
     nullptr,
     {{"DECLARE LIBRARY", "-"},
      {"/'", "-"},
      {"END DECLARE", "-"},
      {"'/", "-"},
      {"SUB Ext", "-"},
      {"END DECLARE", "-"},
      {"SUB Real", "begin SUB, empty line"},
      {"END SUB", "footer SUB"}},
     "-"},
    {"a line number before a first line and an end line",
     nullptr,
     {{"3 SUB CompNames", "begin SUB, empty line"}, {"10 PRINT", "line"}, {"20 END SUB", "footer SUB"}},
     "-"},
};

class RoutineSplitterTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RoutineSplitterTable, SaysWhatEachLineDoes) {
  const SplitCase& c = GetParam();
  RoutineSplitter splitter(c.target ? SplitRules::namedRoutines(c.target)
                                    : SplitRules::everyRoutine());
  for (const auto& [line, expected] : c.lines) {
    // A line the splitter says would go on unchanged is one that step
    // only copies or passes over.
    const bool wasInRoutine = splitter.inRoutine();
    const bool passes = splitter.passesUnchanged(line);
    EXPECT_EQ(describe(splitter.step(line)), expected) << line;
    if (passes) {
      EXPECT_EQ(expected, wasInRoutine ? "line" : "-") << line << " passes unchanged";
    }
  }
  EXPECT_EQ(splitter.finish() ? "close" : "-", std::string(c.atEnd));
  EXPECT_FALSE(splitter.inRoutine());
}

// The lines that go on unchanged, most lines of a source: outside any
// block, beginning and ending nothing, and in a routine holding no ":".
TEST(RoutineSplitter, PassesUnchangedOnlyTheLinesThatChangeNothing) {
  const std::pair<std::string, bool> lines[] = {
      {"REM start", true},       {"x = 1: y = 2", true},  {"SUB A", false},
      {"  a = 1", true},         {"  a = 1: b = 2", false}, {"END SUB", false},
      {"/' a comment", false},   {"  in it", false},      {"'/", false},
      {"DECLARE LIBRARY", false}, {"  SUB Beep", false},  {"END DECLARE", false},
      {"after", true},
  };
  RoutineSplitter splitter;
  for (const auto& [line, passes] : lines) {
    EXPECT_EQ(splitter.passesUnchanged(line), passes) << line;
    splitter.step(line);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutineSplitterTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Routine files as the splitter's word makes them, in the order begun:
// the header, the lines the copy step writes, the footer.
const std::map<RoutineKind, std::string> footers = {
    {RoutineKind::Sub, "'>  End of Subroutine  <\r\n"},
    {RoutineKind::Function, "'>  End of Function  <\r\n"},
    {RoutineKind::Constructor, "'>  End of Constructor  <\r\n"},
    {RoutineKind::Destructor, "'>  End of Destructor  <\r\n"},
    {RoutineKind::Operator, "'>  End of Operator  <\r\n"},
    {RoutineKind::Property, "'>  End of Property  <\r\n"},
    {RoutineKind::Def, "'>  End of Function  <\r\n"},
};

std::vector<std::string> filesBySplitter(const std::vector<std::string>& lines,
                                         const char* target) {
  RoutineSplitter splitter(target ? SplitRules::namedRoutines(target)
                                  : SplitRules::everyRoutine());
  std::vector<std::string> files;
  // A write with no routine file begun is a fault, shown as a file of its own.
  const auto open = [&files]() -> std::string& {
    if (files.empty()) files.emplace_back("(written before any routine began)\r\n");
    return files.back();
  };
  for (const std::string& line : lines) {
    const LineActions a = splitter.step(line);
    if (a.begin) files.push_back("'> " + line.substr(0, 74) + " <\r\n");
    if (a.copy == CopiedLine::kLine) open() += line + "\r\n";
    if (a.copy == CopiedLine::kEmptyLine) open() += "\r\n";
    if (a.end) {
      if (a.emptyLineBeforeFooter) open() += "\r\n";
      open() += footers.at(a.endKind);
    }
  }
  return files;
}

// Both extractions, run on the same sources, write what the splitter says:
// the odd sources of the tables above and random mixtures of line kinds.
TEST(RoutineSplitter, AgreesWithBothExtractions) {
  std::vector<std::vector<std::string>> sources;
  for (const SplitCase& c : kCases) {
    std::vector<std::string> lines;
    for (const auto& [line, actions] : c.lines) lines.push_back(line);
    sources.push_back(lines);
  }
  const std::vector<std::string> kinds = {
      "SUB Foo (x)",     "SUB Bar",         "SUBTOTAL = foo", "FUNCTION Food",
      "FUNCTx",          "END SUB",         "END FUNCTION",   "END SUBX",
      "  END SUB",       "sub foo",         "",               "  body",
      "REM foo",         "SUB",             "FUNCTION Foo",   std::string(90, 'F'),
      "  Private Sub F", "SUB\tFoo",        "end  function",  "DECLARE LIBRARY",
      "END DECLARE",     "FUNCT.KEY = foo", "  Static Function Foo%",
      "Constructor Foo ()", "End Constructor", "Destructor Foo", "END DESTRUCTOR",
      "Operator = (a As Foo)", "Operator AS INTEGER", "end operator", "Property Get Foo ()",
      "End Property",    "Function = foo",  "DEF FNFoo (x)",  "DEF FNFoo (x) = x",
      "END DEF",         "END IF: END SUB", "SUB Foo: END SUB", "x = \": END SUB\"",
      "x = 1 ' : END FUNCTION", "  Asm",  "END ASM",        "/' foo",
      "/' a /' b",       "'/",              "foo '/ x",       "10 SUB Foo",
      "Public Static Sub Foo", "Friend Function Foo"};
  std::mt19937 random(8);
  for (int i = 0; i < 80; ++i) {
    std::vector<std::string> lines(random() % 25);
    for (std::string& line : lines) line = kinds[random() % kinds.size()];
    sources.push_back(lines);
  }

  for (const auto& lines : sources) {
    std::string source;
    for (const std::string& line : lines) source += line + "\r\n";
    SCOPED_TRACE(source);
    for (const char* target : {static_cast<const char*>(nullptr), "FOO"}) {
      ExtractRig rig(false, /*interactive=*/false);
      rig.dir.write("src.bas", source);
      if (target) {
        rig.program.state.targetName = target;
        extractNamedRoutine(rig.program, "src.bas");
      } else {
        extractAllRoutines(rig.program, "src.bas");
      }
      std::vector<std::string> written;
      for (const std::string& name : rig.report.files) written.push_back(rig.dir.read(name));
      EXPECT_EQ(written, filesBySplitter(lines, target)) << (target ? target : "all");
    }
  }
}

}  // namespace
}  // namespace kestrin::testing
