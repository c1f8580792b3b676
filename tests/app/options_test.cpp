#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kestrin {
namespace {

using Strings = std::vector<std::string>;
using Action = Options::Action;

// The arguments of a case as its failures name them: [-C][d][demo].
std::string traceOf(const Strings& args) {
  // The brackets keep apart lists that would otherwise look alike: "-C" and "d" give [-C][d], the
  // joined form gives [-Cd], and an empty argument shows as [].
  std::string trace;
  for (const std::string& arg : args) trace += "[" + arg + "]";
  return trace;
}

// Parses a case's arguments and checks what every table of cases checks:
// the action and the words of its refusal. Returns the options for the
// checks a run's cases add.
template <class Row>
Options parsedAsExpected(const Row& c) {
  const Options options = parseOptions(c.args);
  EXPECT_EQ(options.action, c.action);
  EXPECT_EQ(options.refusal, c.refusal);
  return options;
}

// One argument list and what it should give. The refusal is compared in every row and is empty
// unless the action is kRefuse. The directories and the tail count only for kRun, so the other
// rows leave them empty without claiming anything about them.
struct Case {
  Strings args;
  Action action;
  std::string refusal;
  Strings directories;
  Strings tail;
};

TEST(ParseOptions, TakesTheOptionsAndLeavesTheCommandTail) {
  const Case cases[] = {
      {{}, Action::kRun, "", {}, {}},
      {{"demo", "/print"}, Action::kRun, "", {}, {"demo", "/print"}},
      {{"-h"}, Action::kHelp, "", {}, {}},
      {{"--help", "demo"}, Action::kHelp, "", {}, {}},
      {{"demo", "-h"}, Action::kHelp, "", {}, {}},
      {{"-V"}, Action::kVersion, "", {}, {}},
      {{"--version"}, Action::kVersion, "", {}, {}},
      {{"-x"}, Action::kRefuse, "unknown option '-x'", {}, {}},
      {{"-"}, Action::kRefuse, "unknown option '-'", {}, {}},
      {{"--verbose"}, Action::kRefuse, "unknown option '--verbose'", {}, {}},
      // Short options do not run together.
      {{"-hV"}, Action::kRefuse, "unknown option '-hV'", {}, {}},
      {{"demo", "-print"}, Action::kRefuse, "unknown option '-print'", {}, {}},
      // The first of help, version and refusal counts.
      {{"-x", "--help"}, Action::kRefuse, "unknown option '-x'", {}, {}},
      {{"-V", "-x"}, Action::kVersion, "", {}, {}},
      {{"-C"}, Action::kRefuse, "option '-C' needs a directory", {}, {}},
      {{"-C", "src", "demo"}, Action::kRun, "", {"src"}, {"demo"}},
      {{"-Csrc", "demo"}, Action::kRun, "", {"src"}, {"demo"}},
      {{"demo", "-C", "a", "print", "-C", "b"}, Action::kRun, "", {"a", "b"}, {"demo", "print"}},
      // The directory of -C may itself begin with "-".
      {{"-C", "-x", "demo"}, Action::kRun, "", {"-x"}, {"demo"}},
      // After "--" everything is the tail, a second "--" too.
      {{"--", "-x"}, Action::kRun, "", {}, {"-x"}},
      {{"-C", "d", "--", "demo", "-C", "--", "-h"}, Action::kRun, "", {"d"},
       {"demo", "-C", "--", "-h"}},
      {{"demo", "--", "-print"}, Action::kRun, "", {}, {"demo", "-print"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(traceOf(c.args));
    const Options options = parsedAsExpected(c);
    if (c.action != Action::kRun) continue;
    EXPECT_EQ(options.directories, c.directories);
    EXPECT_EQ(options.tail, c.tail);
  }
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// The switch works before, between or after the words of the tail and is removed from it. Behind
// "--" it is an ordinary word: the flag stays false and "--list" remains in the tail.
TEST(ParseOptions, ListForScriptsStandsAnywhereBeforeTheEnd) {
  const struct {
    Strings args;
    bool list;
    Strings tail;
  } cases[] = {
      {{"--list", "demo"}, true, {"demo"}},
      {{"demo", "/max", "--list"}, true, {"demo", "/max"}},
      {{"-C", "d", "--list", "--", "demo"}, true, {"demo"}},
      {{"demo", "--", "--list"}, false, {"demo", "--list"}},
      {{"demo"}, false, {"demo"}},
  };
  for (const auto& c : cases) {
    const Options options = parseOptions(c.args);
    EXPECT_EQ(options.action, Action::kRun);
    // The last argument labels a failure. Taking it requires a list that is not empty, so a row
    // without arguments cannot be added to this table.
    EXPECT_EQ(options.listForScripts, c.list) << c.args.back();
    EXPECT_EQ(options.tail, c.tail);
  }
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

TEST(ParseOptions, TakesTheOutputDirectoryAndEach) {
  const struct {
    Strings args;
    Action action;
    std::string refusal;
    std::string output;
    bool each;
    Strings tail;
  } cases[] = {
      {{"-o", "parts", "demo"}, Action::kRun, "", "parts", false, {"demo"}},
      {{"-oparts", "demo"}, Action::kRun, "", "parts", false, {"demo"}},
      {{"--output", "parts", "demo"}, Action::kRun, "", "parts", false, {"demo"}},
      {{"--output=a/b", "demo"}, Action::kRun, "", "a/b", false, {"demo"}},
      // The last one given counts; the directory may begin with "-".
      {{"-o", "a", "demo", "-o", "-b"}, Action::kRun, "", "-b", false, {"demo"}},
      {{"--each", "a.bas", "b.bas"}, Action::kRun, "", "", true, {"a.bas", "b.bas"}},
      {{"a.bas", "--each", "-o", "p", "b.bas"}, Action::kRun, "", "p", true, {"a.bas", "b.bas"}},
      {{"--", "--each", "-o"}, Action::kRun, "", "", false, {"--each", "-o"}},
      {{"-o"}, Action::kRefuse, "option '-o' needs a directory", "", false, {}},
      {{"demo", "--output"}, Action::kRefuse, "option '--output' needs a directory", "", false, {}},
      {{"--output=", "demo"}, Action::kRefuse, "option '--output' needs a directory", "", false, {}},
      {{"-o", "", "demo"}, Action::kRefuse, "option '-o' needs a directory", "", false, {}},
      {{"--eachx"}, Action::kRefuse, "unknown option '--eachx'", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(traceOf(c.args));
    const Options options = parsedAsExpected(c);
    if (c.action != Action::kRun) continue;
    EXPECT_EQ(options.outputDirectory, c.output);
    EXPECT_EQ(options.each, c.each);
    EXPECT_EQ(options.tail, c.tail);
  }
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// Every long option in both forms and shortened to a beginning no other
// shares; the refusals keep their words whatever form was given.
TEST(ParseOptions, TakesLongOptionsShortenedAndWithTheirValueJoined) {
  const struct {
    Strings args;
    Action action;
    std::string refusal;
    std::string output;
    Strings tail;
  } cases[] = {
      {{"--out", "parts", "demo"}, Action::kRun, "", "parts", {"demo"}},
      {{"--o=parts", "demo"}, Action::kRun, "", "parts", {"demo"}},
      {{"--outp", "--", "demo"}, Action::kRun, "", "--", {"demo"}},
      {{"--he"}, Action::kHelp, "", "", {}},
      {{"--vers"}, Action::kVersion, "", "", {}},
      {{"--li", "demo"}, Action::kRun, "", "", {"demo"}},
      {{"--ea", "a.bas"}, Action::kRun, "", "", {"a.bas"}},
      {{"--out"}, Action::kRefuse, "option '--output' needs a directory", "", {}},
      {{"--out="}, Action::kRefuse, "option '--output' needs a directory", "", {}},
      {{"demo", "-o"}, Action::kRefuse, "option '-o' needs a directory", "", {}},
      // A long option takes no value it has no use for; a longer name is
      // no shortening.
      {{"--help=x"}, Action::kRefuse, "unknown option '--help=x'", "", {}},
      {{"--list=demo"}, Action::kRefuse, "unknown option '--list=demo'", "", {}},
      {{"--outputs", "d"}, Action::kRefuse, "unknown option '--outputs'", "", {}},
      // Nor does a short option run into another, known or not.
      {{"-Vx"}, Action::kRefuse, "unknown option '-Vx'", "", {}},
      {{"-xh"}, Action::kRefuse, "unknown option '-xh'", "", {}},
      {{"-each"}, Action::kRefuse, "unknown option '-each'", "", {}},
      // Joined to -o, a value is the directory whatever it holds.
      {{"-o=d", "demo"}, Action::kRun, "", "=d", {"demo"}},
      {{"-oh", "demo"}, Action::kRun, "", "h", {"demo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(traceOf(c.args));
    const Options options = parsedAsExpected(c);
    if (c.action != Action::kRun) continue;
    EXPECT_EQ(options.outputDirectory, c.output);
    EXPECT_EQ(options.tail, c.tail);
  }
}

// What the options lack together, judged once all are read, after any
// fault of a single option and never before help or version.
TEST(ParseOptions, RefusesOptionsThatDoNotMakeARun) {
  const struct {
    Strings args;
    Action action;
    std::string refusal;
  } cases[] = {
      {{"--list"}, Action::kRefuse, "option '--list' needs a source name"},
      {{"--list", " ", "  "}, Action::kRefuse, "option '--list' needs a source name"},
      {{"--list", "--each"}, Action::kRefuse, "option '--list' needs a source name"},
      {{"--each"}, Action::kRefuse, "option '--each' needs a source name"},
      {{"--each", "-o", "parts", "--"}, Action::kRefuse, "option '--each' needs a source name"},
      // The listing of several sources in one run.
      {{"--list", "--each", "a.bas", "b.bas"}, Action::kRun, ""},
      {{"--list", "-x"}, Action::kRefuse, "unknown option '-x'"},
      {{"--each", "-o"}, Action::kRefuse, "option '-o' needs a directory"},
      {{"--list", "--help"}, Action::kHelp, ""},
      {{"--each", "-V"}, Action::kVersion, ""},
      // An empty operand is one for --each; a terminal's menu or the
      // batch form's refusal decide what becomes of it.
      {{"--each", ""}, Action::kRun, ""},
      {{"--list", "--", "-demo"}, Action::kRun, ""},
      // The list's names are the sources: no operand beside them.
      {{"--files0-from=-", "a.bas"}, Action::kRefuse,
       "extra operand 'a.bas': source operands cannot be combined with --files0-from"},
      {{"--each", "a.bas", "--files0-from", "list"}, Action::kRefuse,
       "extra operand 'a.bas': source operands cannot be combined with --files0-from"},
      {{"--files0-from"}, Action::kRefuse, "option '--files0-from' needs a file name"},
      {{"--files0-from="}, Action::kRefuse, "option '--files0-from' needs a file name"},
      {{"--list", "--files0-from=-"}, Action::kRun, ""},
      {{"--files0-from=-", "-o", "parts"}, Action::kRun, ""},
      {{"--each", "--files0-from=-"}, Action::kRun, ""},
      // The split into modules writes beside no source, and splits whole
      // programs only.
      {{"--modules", "demo"}, Action::kRefuse,
       "option '--modules' needs an output directory (-o DIR) other than the source's"},
      {{"--list", "--mod", "demo"}, Action::kRefuse,
       "option '--modules' needs an output directory (-o DIR) other than the source's"},
      {{"--modules", "-o", "parts", "demo", "print"}, Action::kRefuse,
       "option '--modules' splits a whole program: no routine name (--each for several sources)"},
      {{"--modules", "-o", "parts", "demo"}, Action::kRun, ""},
      {{"--modules", "--each", "-oparts", "a.bas", "b.bas"}, Action::kRun, ""},
      {{"--modules", "--output=parts", "--list", "demo"}, Action::kRun, ""},
      {{"--modules", "-o"}, Action::kRefuse, "option '-o' needs a directory"},
      {{"--modules", "-o", "parts"}, Action::kRefuse, "option '--modules' needs a source name"},
      {{"--modules", "-o", "parts", "--files0-from=-"}, Action::kRun, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(traceOf(c.args));
    parsedAsExpected(c);
  }
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// POSIX's order (options first, the first operand ends them), which
// POSIXLY_CORRECT asks of GNU tools, would turn an option after the source
// into a routine name: Kestrin reads its options anywhere before "--"
// whatever the environment says.
TEST(ParseOptions, OptionsAfterTheSourceCountWithPosixlyCorrectSet) {
  const char* was = std::getenv("POSIXLY_CORRECT");
  const std::string saved = was != nullptr ? was : "";
  setenv("POSIXLY_CORRECT", "1", 1);
  const Options options = parseOptions({"demo", "--list", "-o", "parts", "print"});
  if (was != nullptr) {
    setenv("POSIXLY_CORRECT", saved.c_str(), 1);
  } else {
    unsetenv("POSIXLY_CORRECT");
  }
  EXPECT_EQ(options.action, Action::kRun);
  EXPECT_TRUE(options.listForScripts);
  EXPECT_EQ(options.outputDirectory, "parts");
  EXPECT_EQ(options.tail, (Strings{"demo", "print"}));
}

TEST(ParseOptions, TakesTheListOfSources) {
  const struct {
    Strings args;
    std::optional<std::string> list;
    std::string output;
  } cases[] = {
      {{"--files0-from=-"}, "-", ""},
      {{"--files0-from", "names", "-o", "p"}, "names", "p"},
      {{"--files0", "-"}, "-", ""},
      {{"--f=a", "--files0-from=b"}, "b", ""},
      // A list named like an option is still the list's name.
      {{"--files0-from", "--each"}, "--each", ""},
      {{"-o", "p"}, std::nullopt, "p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(traceOf(c.args));
    const Options options = parseOptions(c.args);
    EXPECT_EQ(options.action, Action::kRun);
    EXPECT_EQ(options.sourceList, c.list);
    EXPECT_EQ(options.outputDirectory, c.output);
    EXPECT_TRUE(options.tail.empty());
  }
}

}  // namespace
}  // namespace kestrin
