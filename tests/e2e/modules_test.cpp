// Programs split into modules (kestrin --modules -o DIR) from a shell:
// the pieces put back together are the source byte for byte, for every
// program of demo/ and for every form of source; whole names, numbers
// for clashes and for what stands in DIR already, the refusals, several
// sources in one run, and --list's prediction of the names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/batch_run.h"
#include "e2e/pty_session.h"
#include "support/put_back.h"

namespace kestrin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The main file `main` of directory `dir` (a path under the scratch
// directory) put back together from the module files beside it.
std::string putBackFrom(const ScratchDirectory& scratch, const std::string& dir,
                        const std::string& main) {
  return kestrin::testing::putBack(
      scratch.read(dir + "/" + main), [&](const std::string& name) -> std::optional<std::string> {
        if (!scratch.exists(dir + "/" + name)) return std::nullopt;
        return scratch.read(dir + "/" + name);
      });
}

// Every file in `dir`, by name.
std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(ModulesTest, EveryDemoProgramIsPutBackByteForByteAndListedAsSplit) {
  for (const auto& entry : fs::directory_iterator(fs::path(KESTRIN_SOURCE_DIR) / "demo")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".bas") continue;
    SCOPED_TRACE(name);
    ScratchDirectory dir;
    dir.copyDemo(name);
    const BatchRun listed = runBatch(dir.path(), {"--list", "--modules", "-o", "parts", name});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const BatchRun run = runBatch(dir.path(), {"--modules", "-o", "parts", name});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> written = linesOf(run.out);
    ASSERT_FALSE(written.empty());
    // The main file first, then each module as --list named it.
    EXPECT_EQ(written.front(), "parts/" + name);
    std::vector<std::string> predicted;
    for (const std::string& line : linesOf(listed.out)) {
      std::vector<std::string> fields;
      std::istringstream in(line);
      for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
      ASSERT_EQ(fields.size(), 5u) << line;
      predicted.push_back(fields[4]);
    }
    EXPECT_EQ(std::vector<std::string>(written.begin() + 1, written.end()), predicted);
    EXPECT_EQ(filesIn(dir.path() / "parts").size(), written.size());
    EXPECT_EQ(putBackFrom(dir, "parts", name), dir.read(name));
  }
}

TEST(ModulesTest, EveryFormOfSourceIsPutBackByteForByte) {
  const std::string nuls(1500000, '\0');
  std::string bulk;
  while (bulk.size() < 1500000) bulk += "PRINT \"a line of the program\", " + std::to_string(bulk.size()) + "\r\n";
  const struct {
    const char* what;
    std::string source;
    std::set<std::string> files;
    std::string main = {};  // the main file, where it is checked
  } cases[] = {
      {"CR LF, a library block, NUL bytes, a routine cut short, one without its end line",
       "DECLARE LIBRARY\r\n  SUB Beep\r\nEND DECLARE\r\nPRINT 1\r\n"
       "Sub First (a\0)\r\n  x\0 = 1\r\nSUB Second\r\nEND SUB\r\n\0\r\nFUNCTION Last%\r\n  y"s,
       {"p.bas", "First.bas", "Second.bas", "Last%.bas"}},
      {"LF, ASM and comment blocks, routines of one line, overloads",
       "/' SUB Old\n'/\nType Stack\n  n As Integer\nEnd Type\nConstructor Stack ()\n  Asm\n    sub esp, 4\n"
       "  End Asm\nEnd Constructor\nConstructor Stack (n As Integer)\nEnd Constructor\n"
       "SUB K: DO: LOOP: END SUB\nSub L\n  IF 1 THEN\n  END IF: END SUB\n",
       {"p.bas", "Stack.bas", "Stack2.bas", "K.bas", "L.bas"}},
      {"CR", "x\rSUB A\rEND SUB\r", {"p.bas", "A.bas"}},
      {"a program of #include", "#include \"x.bi\"\nSub A\nEnd Sub\n", {"p.bas", "A.bas"}},
      // The main file waits for its form from the first include line on,
      // and is written at the end from the source read again: an #include
      // after the first routine, and megabytes of program after it.
      {"#include after the first routine",
       "Sub A\nEnd Sub\nx = 1\n#include \"x.bi\"\nSub B\nEnd Sub\ny\n", {"p.bas", "A.bas", "B.bas"},
       "#include \"A.bas\"\nx = 1\n#include \"x.bi\"\n#include \"B.bas\"\ny\n"},
      // Lines longer than the splitter keeps whole: their bytes are read
      // again where they stand, into a module, a main file written as it
      // goes and one that waits.
      {"lines of megabytes of NUL bytes everywhere",
       "x" + nuls + "\r\nSUB A" + nuls + "\r\n" + nuls + "PRINT\r\nEND SUB\r\ny" + nuls +
           "\r\nSUB B\r\nEND SUB\r\n" + nuls,
       {"p.bas", "A.bas", "B.bas"}},
      {"megabytes of program between and after the routines",
       "SUB A\r\nEND SUB\r\n" + bulk + "SUB B\r\nEND SUB\r\n" + bulk + bulk,
       {"p.bas", "A.bas", "B.bas"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    dir.write("p.bas", c.source);
    const BatchRun run = runBatch(dir.path(), {"--modules", "-o", "out", "p"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesIn(dir.path() / "out"), c.files);
    if (!c.main.empty()) {
      EXPECT_EQ(dir.read("out/p.bas"), c.main);
    }
    EXPECT_EQ(putBackFrom(dir, "out", "p.bas"), c.source);
  }
}

// `text` as UTF-16 units, little or big endian, without a mark.
std::string utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// A UTF-16 source, with an unpaired surrogate in a routine without its
// end line and an odd last byte: every module and the main file begin
// with the source's mark, the include lines are UTF-16, the names UTF-8,
// and put back (the marks after the first dropped) it is the source.
TEST(ModulesTest, AUtf16SourceIsSplitInItsEncodingAndPutBackByteForByte) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    const std::string mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const std::string source =
        mark +
        utf16(u"REM Anfang\r\nSUB Gr\u00F6\u00DFe (a)\r\n  PRINT \"\u00FC\"\r\nEND SUB\r\n"
              u"PRINT \"zwischen \u00DF\"\r\n"
              u"Function \u00C4rger\u20AC% ()\r\nEnd Function\r\nSUB Rest\r\n  x = \xD800\r\n",
              bigEndian) +
        "Z";
    ScratchDirectory dir;
    dir.write("p.bas", source);
    const BatchRun listed = runBatch(dir.path(), {"--list", "--modules", "-o", "out", "p"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "Größe\tSUB\t2\t4\tout/Größe.bas\nÄrger€%\tFUNCTION\t6\t7\tout/Ärger€%.bas\n"
              "Rest\tSUB\t8\t10\tout/Rest.bas\n");
    const BatchRun run = runBatch(dir.path(), {"--modules", "-o", "out", "p"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "out/p.bas\nout/Größe.bas\nout/Ärger€%.bas\nout/Rest.bas\n");
    EXPECT_EQ(dir.read("out/Größe.bas"),
              mark + utf16(u"SUB Gr\u00F6\u00DFe (a)\r\n  PRINT \"\u00FC\"\r\nEND SUB\r\n", bigEndian));
    EXPECT_EQ(dir.read("out/Rest.bas"), mark + utf16(u"SUB Rest\r\n  x = \xD800\r\n", bigEndian) + "Z");
    EXPECT_EQ(dir.read("out/p.bas"),
              mark + utf16(u"REM Anfang\r\n'$INCLUDE: 'Gr\u00F6\u00DFe.bas'\r\nPRINT \"zwischen \u00DF\"\r\n"
                           u"'$INCLUDE: '\u00C4rger\u20AC%.bas'\r\n'$INCLUDE: 'Rest.bas'",
                           bigEndian));
    EXPECT_EQ(kestrin::testing::putBackUtf16(dir.read("out/p.bas"), bigEndian,
                                             [&](const std::string& name) -> std::optional<std::string> {
                                               if (!dir.exists("out/" + name)) return std::nullopt;
                                               return dir.read("out/" + name);
                                             }),
              source);
  }
}

TEST(ModulesTest, NamesEachModuleByItsWholeNameAndNumbersWhatWouldGoOverAFile) {
  ScratchDirectory dir;
  dir.write("prog.bas",
            "SUB ReportHeader\r\nEND SUB\r\nSUB ReportFooter\r\nEND SUB\r\n"
            "Sub window.title (t$)\r\nEnd Sub\r\nSUB Center\r\nEND SUB\r\nsub center\r\nend sub\r\n"
            "SUB prog\r\nEND SUB\r\nSUB Linked\r\nEND SUB\r\n");
  fs::create_directory(dir.path() / "parts");
  // A foreign file, and a link to a file outside DIR.
  dir.write("parts/ReportFooter.bas", "PRINT \"mine\"\r\n");
  dir.write("outside.txt", "keep\n");
  fs::create_symlink("../outside.txt", dir.path() / "parts" / "Linked.bas");
  const BatchRun run = runBatch(dir.path(), {"--modules", "-o", "parts", "prog"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "parts/prog.bas\nparts/ReportHeader.bas\nparts/ReportFooter2.bas\n"
            "parts/window.title.bas\nparts/Center.bas\nparts/center2.bas\nparts/prog2.bas\n"
            "parts/Linked2.bas\n");
  EXPECT_EQ(dir.read("parts/ReportFooter.bas"), "PRINT \"mine\"\r\n");
  EXPECT_EQ(dir.read("outside.txt"), "keep\n");
  EXPECT_EQ(dir.read("parts/window.title.bas"), "Sub window.title (t$)\r\nEnd Sub\r\n");
  EXPECT_EQ(putBackFrom(dir, "parts", "prog.bas"), dir.read("prog.bas"));

  // A second split of the same source refreshes its own files, under the
  // same names, and makes none beside them.
  const std::set<std::string> before = filesIn(dir.path() / "parts");
  dir.write("prog.bas", "SUB ReportHeader\r\n  PRINT 2\r\nEND SUB\r\n");
  const BatchRun again = runBatch(dir.path(), {"--modules", "-o", "parts", "prog"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "parts/prog.bas\nparts/ReportHeader.bas\n");
  EXPECT_EQ(filesIn(dir.path() / "parts"), before);
  EXPECT_EQ(putBackFrom(dir, "parts", "prog.bas"), dir.read("prog.bas"));
  EXPECT_EQ(dir.read("parts/ReportFooter.bas"), "PRINT \"mine\"\r\n");
}

// Another source's modules, routine files of an extraction and a file
// copied from a module (without its record) are never written over.
TEST(ModulesTest, WritesOverNoFileThatThisSourcesSplitDidNotWrite) {
  ScratchDirectory dir;
  dir.write("a.bas", "SUB Center\nPRINT 1\nEND SUB\n");
  dir.write("b.bas", "SUB Center\nPRINT 2\nEND SUB\nSUB Copied\nEND SUB\nSUB Old\nEND SUB\n");
  dir.write("old.bas", "SUB Old\nEND SUB\n");
  ASSERT_EQ(runBatch(dir.path(), {"--modules", "-o", "parts", "a"}).status, 0);
  // A routine file of an extraction of old.bas, and a copy of a module.
  ASSERT_EQ(runBatch(dir.path(), {"-o", "parts", "old"}).status, 0);
  fs::copy_file(dir.path() / "parts" / "Center.bas", dir.path() / "parts" / "Copied.bas");
  const std::string oldRoutine = dir.read("parts/Old.bas");
  const BatchRun run = runBatch(dir.path(), {"--modules", "-o", "parts", "b"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "parts/b.bas\nparts/Center2.bas\nparts/Copied2.bas\nparts/Old2.bas\n");
  EXPECT_EQ(dir.read("parts/Center.bas"), "SUB Center\nPRINT 1\nEND SUB\n");
  EXPECT_EQ(dir.read("parts/Old.bas"), oldRoutine);
  EXPECT_EQ(putBackFrom(dir, "parts", "b.bas"), dir.read("b.bas"));
  // --list --modules predicts a split again of each: its own names.
  const BatchRun listed = runBatch(dir.path(), {"--list", "--modules", "-o", "parts", "b"});
  EXPECT_EQ(listed.out,
            "Center\tSUB\t1\t3\tparts/Center2.bas\n"
            "Copied\tSUB\t4\t5\tparts/Copied2.bas\n"
            "Old\tSUB\t6\t7\tparts/Old2.bas\n");
}

TEST(ModulesTest, GivesEachSourceOfARunItsOwnMainFile) {
  ScratchDirectory dir;
  dir.write("a.bas", "SUB Center\nEND SUB\n");
  fs::create_directory(dir.path() / "games");
  dir.write("games/a.bas", "SUB Center\nPRINT 2\nEND SUB\n");
  dir.write("games/GORILLA.BAS", "SUB Banana\r\nEND SUB\r\n");
  const BatchRun run = runBatch(
      dir.path(), {"--modules", "--each", "-o", "parts", "a.bas", "games/a.bas", "games/GORILLA.BAS"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The main file keeps the source's name as it stands, its letter case too.
  EXPECT_EQ(run.out,
            "parts/a.bas\nparts/Center.bas\nparts/a2.bas\nparts/Center2.bas\n"
            "parts/GORILLA.BAS\nparts/Banana.bas\n");
  EXPECT_EQ(putBackFrom(dir, "parts", "GORILLA.BAS"), dir.read("games/GORILLA.BAS"));
  EXPECT_EQ(putBackFrom(dir, "parts", "a.bas"), dir.read("a.bas"));
  EXPECT_EQ(putBackFrom(dir, "parts", "a2.bas"), dir.read("games/a.bas"));
  // --files0-from takes its sources as --each does: each its own main file.
  dir.write("list", "a.bas\0games/a.bas\0"s);
  const BatchRun fromList = runBatch(dir.path(), {"--modules", "--files0-from=list", "-o", "listed"});
  ASSERT_EQ(fromList.status, 0) << fromList.err;
  EXPECT_EQ(fromList.out, "listed/a.bas\nlisted/Center.bas\nlisted/a2.bas\nlisted/Center2.bas\n");
  EXPECT_EQ(putBackFrom(dir, "listed", "a2.bas"), dir.read("games/a.bas"));
  const BatchRun listed =
      runBatch(dir.path(), {"--list", "--modules", "--each", "-o", "more", "a.bas", "games/a.bas"});
  EXPECT_EQ(listed.out, "Center\tSUB\t1\t2\tmore/Center.bas\ta.bas\n"
                        "Center\tSUB\t1\t3\tmore/Center2.bas\tgames/a.bas\n");
}

TEST(ModulesTest, RefusesToWriteBesideTheSourceAndWritesNothing) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--modules", "prog"},
       "kestrin: option '--modules' needs an output directory (-o DIR) other than the source's\n"
       "Try 'kestrin --help'.\n"},
      {{"--modules", "-o", ".", "prog"},
       "kestrin: .: is the directory of the source prog, where its main file would take the "
       "source's name: --modules needs another -o DIR\n"},
      // The same directory under another spelling, a link to it included.
      {{"--modules", "-o", "games/..", "prog"},
       "kestrin: games/..: is the directory of the source prog, where its main file would take "
       "the source's name: --modules needs another -o DIR\n"},
      {{"--modules", "--each", "-o", "here", "prog", "games/g.bas"},
       "kestrin: here: is the directory of the source games/g.bas, where its main file would "
       "take the source's name: --modules needs another -o DIR\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    ScratchDirectory dir;
    dir.write("prog.bas", "SUB A\r\nEND SUB\r\n");
    fs::create_directory(dir.path() / "games");
    dir.write("games/g.bas", "SUB G\r\nEND SUB\r\n");
    fs::create_directory_symlink("games", dir.path() / "here");
    const std::set<std::string> before = filesIn(dir.path());
    const BatchRun run = runBatch(dir.path(), c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(filesIn(dir.path()), before);
    EXPECT_EQ(filesIn(dir.path() / "games"), (std::set<std::string>{"g.bas"}));
  }
}

}  // namespace
}  // namespace kestrin::e2e
