#include "extract/module_split.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/put_back.h"

namespace kestrin {
namespace {

using namespace std::string_literals;

struct SplitCase {
  const char* what;
  std::string source;
  // Each routine's bytes, as its module file holds them.
  std::vector<std::string> routines;
  // The main file, the routines named R1.bas, R2.bas, ...
  std::string main;
};

// Every form of source and routine that the split meets: the routines
// found and the main file made, and the pieces put back together give the
// source byte for byte, whatever blocks the source comes in (a line cut
// anywhere, between a CR and its LF too).
TEST(SplitIntoModules, TakesEachRoutineAsItStandsAndPutsBackTheSource) {
  const SplitCase cases[] = {
      {"LF",
       "x = 1\nSUB A\n  PRINT\nEND SUB\ny = 2\n",
       {"SUB A\n  PRINT\nEND SUB\n"},
       "x = 1\n'$INCLUDE: 'R1.bas'\ny = 2\n"},
      {"CR LF",
       "x\r\nSub A (t$)\r\nEnd Sub\r\n\r\nFUNCTION F%\r\nEND FUNCTION\r\n",
       {"Sub A (t$)\r\nEnd Sub\r\n", "FUNCTION F%\r\nEND FUNCTION\r\n"},
       "x\r\n'$INCLUDE: 'R1.bas'\r\n\r\n'$INCLUDE: 'R2.bas'\r\n"},
      {"CR alone", "SUB A\rEND SUB\rz\r", {"SUB A\rEND SUB\r"}, "'$INCLUDE: 'R1.bas'\rz\r"},
      {"line ends mixed: the include line ends as the end line did",
       "SUB A\r\nx\rEND SUB\nSUB B\nEND SUB\r",
       {"SUB A\r\nx\rEND SUB\n", "SUB B\nEND SUB\r"},
       "'$INCLUDE: 'R1.bas'\n'$INCLUDE: 'R2.bas'\r"},
      {"NUL bytes: recognised without them, kept in the module",
       "S\0UB A\0\r\n\0PRINT \0\r\nEND\0 SUB\r\n\0"s,
       {"S\0UB A\0\r\n\0PRINT \0\r\nEND\0 SUB\r\n"s},
       "'$INCLUDE: 'R1.bas'\r\n\0"s},
      {"a NUL between CR and LF: two line ends, as the reader reads them",
       "SUB A\r\0\nEND SUB\r\n"s,
       {"SUB A\r\0\nEND SUB\r\n"s},
       "'$INCLUDE: 'R1.bas'\r\n"},
      {"no end line: to the source's end, without a line end",
       "x\nSUB A\nPRINT",
       {"SUB A\nPRINT"},
       "x\n'$INCLUDE: 'R1.bas'"},
      {"cut short by the next first line",
       "SUB A\nx\n\nSUB B\nEND SUB\n",
       {"SUB A\nx\n\n", "SUB B\nEND SUB\n"},
       "'$INCLUDE: 'R1.bas'\n'$INCLUDE: 'R2.bas'\n"},
      {"the end line without a line end",
       "SUB A\nEND SUB",
       {"SUB A\nEND SUB"},
       "'$INCLUDE: 'R1.bas'"},
      {"a library block declares: nothing in it begins a routine",
       "DECLARE LIBRARY\n  SUB Beep\n  FUNCTION Tick&\nEND DECLARE\nSUB A\nEND "
       "SUB\n",
       {"SUB A\nEND SUB\n"},
       "DECLARE LIBRARY\n  SUB Beep\n  FUNCTION Tick&\nEND DECLARE\n'$INCLUDE: "
       "'R1.bas'\n"},
      {"routines of one line, one cutting another short",
       "SUB A\nx\nSUB K: DO: LOOP: END SUB\nFunction F%: F% = 1: End "
       "Function\r\nz\n",
       {"SUB A\nx\n", "SUB K: DO: LOOP: END SUB\n", "Function F%: F% = 1: End Function\r\n"},
       "'$INCLUDE: 'R1.bas'\n'$INCLUDE: 'R2.bas'\n'$INCLUDE: 'R3.bas'\r\nz\n"},
      {"a line ending in an end statement ends the routine",
       "SUB A\n  IF x THEN y\n  END IF: END SUB\nz\n",
       {"SUB A\n  IF x THEN y\n  END IF: END SUB\n"},
       "'$INCLUDE: 'R1.bas'\nz\n"},
      {"an ASM block holds machine code: no line in it begins a routine",
       "Sub A\n  Asm\n    sub esp, 4\n  End Asm\nEnd Sub\n",
       {"Sub A\n  Asm\n    sub esp, 4\n  End Asm\nEnd Sub\n"},
       "'$INCLUDE: 'R1.bas'\n"},
      {"a comment block begins and ends nothing",
       "/' SUB Old\nEND SUB '/\nConstructor Stack ()\nEnd Constructor\n",
       {"Constructor Stack ()\nEnd Constructor\n"},
       "/' SUB Old\nEND SUB '/\n'$INCLUDE: 'R1.bas'\n"},
      {"properties, operators and DEF FN blocks",
       "Property Get T.Name () As String\nEnd Property\nOperator + (a As T, b "
       "As T) As T\nEnd Operator\n"
       "DEF FNFact# (X)\nEND DEF\n",
       {"Property Get T.Name () As String\nEnd Property\n",
        "Operator + (a As T, b As T) As T\nEnd Operator\n", "DEF FNFact# (X)\nEND DEF\n"},
       "'$INCLUDE: 'R1.bas'\n'$INCLUDE: 'R2.bas'\n'$INCLUDE: 'R3.bas'\n"},
      {"an end line outside a routine stays in the program", "END SUB\nx\n", {}, "END SUB\nx\n"},
      {"byte 26 where a line begins ends the text: what follows stays in the "
       "program",
       "SUB A\nEND SUB\n\x1aSUB B\nEND SUB\n",
       {"SUB A\nEND SUB\n"},
       "'$INCLUDE: 'R1.bas'\n\x1aSUB B\nEND SUB\n"},
      {"byte 26 ends an open routine before it",
       "SUB A\nx\n\x1a",
       {"SUB A\nx\n"},
       "'$INCLUDE: 'R1.bas'\n\x1a"},
      {"a program that uses #include gets #include lines",
       "#include \"fbgfx.bi\"\nSub A\nEnd Sub\n",
       {"Sub A\nEnd Sub\n"},
       "#include \"fbgfx.bi\"\n#include \"R1.bas\"\n"},
      {"#INCLUDE in capitals, indented",
       "  #INCLUDE ONCE \"x.bi\"\nSUB A\nEND SUB\n",
       {"SUB A\nEND SUB\n"},
       "  #INCLUDE ONCE \"x.bi\"\n#include \"R1.bas\"\n"},
      {"a UTF-8 byte order mark before a first line: the routine begins with it",
       "\xEF\xBB\xBFSUB A\r\nEND SUB\r\nx\r\n", {"\xEF\xBB\xBFSUB A\r\nEND SUB\r\n"},
       "'$INCLUDE: 'R1.bas'\r\nx\r\n"},
      {"a byte order mark and byte 26 right after it: no text at all",
       "\xEF\xBB\xBF\x1a\nSUB A\nEND SUB\n", {}, "\xEF\xBB\xBF\x1a\nSUB A\nEND SUB\n"},
      {"a NUL inside the mark's bytes: no mark, as the line reader reads it",
       "\xEF\0\xBB\xBFSUB A\nEND SUB\nSUB B\nEND SUB\n"s, {"SUB B\nEND SUB\n"},
       "\xEF\0\xBB\xBFSUB A\nEND SUB\n'$INCLUDE: 'R1.bas'\n"s},
      {"no routine", "PRINT 1\r\n", {}, "PRINT 1\r\n"},
      {"empty", "", {}, ""},
  };
  for (const SplitCase& c : cases) {
    // A cut line past the long line's length is kept without its NUL
    // bytes and given by where it stands: lengths of 1 and 5 make every
    // cut line one.
    for (const auto& [block, longLine] : {std::pair<std::size_t, std::size_t>{0, ModuleSplitter::kLongLine},
                                          {1, ModuleSplitter::kLongLine}, {2, ModuleSplitter::kLongLine},
                                          {3, ModuleSplitter::kLongLine}, {7, ModuleSplitter::kLongLine},
                                          {1, 1}, {2, 1}, {3, 5}, {7, 5}}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block) + ", long lines past " +
                   std::to_string(longLine));
      const ModuleSplit split = splitIntoModules(c.source, block, longLine);
      EXPECT_TRUE(split.inOrder);
      std::vector<std::string> routines;
      std::vector<std::string> names;
      std::map<std::string, std::string> files;
      for (const ModuleSpan& span : split.routines) {
        routines.push_back(c.source.substr(span.begin, span.end - span.begin));
        names.push_back("R" + std::to_string(names.size() + 1) + ".bas");
        files[names.back()] = routines.back();
      }
      EXPECT_EQ(routines, c.routines);
      const std::string main = mainProgramText(c.source, split, names);
      EXPECT_EQ(main, c.main);
      EXPECT_EQ(testing::putBack(main,
                                 [&](const std::string& name) -> std::optional<std::string> {
                                   const auto file = files.find(name);
                                   if (file == files.end()) return std::nullopt;
                                   return file->second;
                                 }),
                c.source);
    }
  }
}

TEST(SplitIntoModules, KeepsEachRoutinesFirstLineForItsName) {
  const ModuleSplit split = splitIntoModules("S\0UB Tidy (a)\r\nEND SUB\r\n"s);
  ASSERT_EQ(split.routines.size(), 1u);
  EXPECT_EQ(split.routines[0].firstLine, "SUB Tidy (a)");
}

TEST(ModuleStem, IsTheWholeNameInItsCaseWithRefusedBytesReplaced) {
  const struct {
    std::string firstLine;
    std::string stem;
  } cases[] = {
      {"SUB PercolateDown (a())", "PercolateDown"},
      {"Sub window.title", "window.title"},
      {"SUB K: DO: LOOP: END SUB", "K"},
      {"Constructor Stack (n As Integer)", "Stack"},
      {"Operator + (a As T, b As T) As T", "_"},
      {"Public Sub Type.Method()", "Type.Method"},
      {"  Private Function Max%(a%, b%)", "Max%"},
      {"SUB\tTabbed\tx", "Tabbed"},
      {"SUB ReportHeaderWithALongName", "ReportHeaderWithALongName"},
      {"SUB a/b\\c<d>|e", "a_b_c_d__e"},
      {"SUB", "unknown"},
      {"SUB   ", "unknown"},
      {"SUB " + std::string(300, 'n'), std::string(240, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    EXPECT_EQ(moduleStem(c.firstLine), c.stem);
  }
}

TEST(IncludeLine, NamesTheFileAsEachStyleWritesIt) {
  EXPECT_EQ(includeLine(IncludeStyle::kMetacommand, "Max%.bas"), "'$INCLUDE: 'Max%.bas'");
  EXPECT_EQ(includeLine(IncludeStyle::kPreprocessor, "Stack.push.bas"),
            "#include \"Stack.push.bas\"");
}

}  // namespace
}  // namespace kestrin
