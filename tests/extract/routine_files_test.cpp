// Routine files: their layout, their names, and that none of them ever
// replaces a file it should not.
#include "extract/routine_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "extract/extract_all.h"
#include "extract/extract_named.h"
#include "extract/extract_rig.h"
#include "extract/extraction_record.h"
#include "extract/routine_names.h"
#include "program/program.h"
#include "support/faulty_disk.h"

namespace kestrin::testing {
namespace {

using Files = std::vector<std::string>;

// The same source goes through both extractions, whose files differ in one place: the named
// extraction puts an empty line before the closing line, the full one does not. The file name is
// ShowTotal cut to eight characters.
TEST(RoutineFile, LayoutInBothExtractions) {
  const std::string source =
      crlf({"SUB ShowTotal (t AS INTEGER)", "  PRINT t", "END SUB"});
  {
    // Each extraction has a rig of its own, so the second does not find the ShowTota.bas of the
    // first at its name.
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
    // The target is in capitals while the source writes ShowTotal. The routine must still be
    // found, and its file takes the spelling of the source.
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
      {"SUB  Pad", "Pad.bas"},            // the name begins after the blanks
      {"SUB\tTabbed", "Tabbed.bas"},      // or after a tab
      {"sub lower", "lower.bas"},         // any letter case
      {"  Private Sub Helper ()", "Helper.bas"},
      {"static function Count% (x)", "Count%.bas"},
      {"SUB ../x", ".._x.bas"},           // never outside the directory
      {"SUB /etc/x", "_etc_x.bas"},
      {"SUB a\\b.c.d", "a_bcd.bas"},
      {"SUB ../../evil", "__ev.bas"},
      {"SUB a;b", "a_b.bas"},               // no byte a name may not hold
      {"SUB a\x01" "b", "a_b.bas"},
      // The name ends at a blank, a tab, "(", ":" or "'".
      {"SUB a\tb", "a.bas"},
      {"SUB Foo()", "Foo.bas"},
      {"SUB T_Print(t As T)", "T_Print.bas"},
      {"SUB KeyWait: DO", "KeyWait.bas"},
      {"SUB Quiet' no parameters", "Quiet.bas"},
      {"SUB (x)", "unknown.bas"},
      // Every kind takes its name after its keyword.
      {"Constructor Stack (n As Integer)", "Stack.bas"},
      {"Operator T.Cast () As String", "TCast.bas"},
      {"Operator + (a As T, b As T) As T", "_.bas"},
      {"Property Get Name () As String", "Name.bas"},
      {"DEF FNFact# (X)", "FNFact#.bas"},
      {"Public Static Sub S()", "S.bas"},
      {"3 SUB CompNames", "CompName.bas"},
      {"SUB x\"<+,;=>[]|", "x_______.bas"},
      {"SUB .....", "unknown.bas"},        // never the hidden file .bas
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

// The frame takes five characters, three in front and two behind, so 74 characters of the line
// make a header of 79. A line of 74 is shown whole, while 75 and 80 lose one and six characters.
TEST(RoutineFile, HeaderShowsAtMost74CharactersOfTheFirstLine) {
  for (std::size_t length : {74u, 75u, 80u}) {
    SCOPED_TRACE(length);
    ExtractRig rig;
    std::string firstLine = "SUB Long ";
    // The filler runs through the alphabet instead of repeating one letter, so a header that began
    // at the wrong character would not match.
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

// The number takes the place of the last letters only as far as eight characters require: ReportHe
// gives ReportH2 but Report10, while Init has room and becomes Init2. A dot counts as a character
// here and is left in.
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
      {"a dotted name: the number follows the name without its dots",
       {"SUB Show.Menu", "END SUB", "SUB Show.Menu", "END SUB"},
       {"ShowMen.bas", "ShowMen2.bas"}},
      {"a name that leaves the directory",
       {"SUB ../../evil", "END SUB", "SUB ../../evil", "END SUB"},
       {"__ev.bas", "__ev2.bas"}},
      {"names with bytes no name may hold",
       {"SUB a;b", "END SUB", "SUB a|b", "END SUB"},
       {"a_b.bas", "a_b2.bas"}},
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

// The bare name and the numbers 2 to 10 make ten files. At 10 the number needs a second digit and
// the name gives up one more letter, from ReportH9 to Report10.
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

// What a file holds decides its fate: an empty one or one that opens with a routine file's header
// is written over, anything else keeps its name and the routine moves on to the next number. A
// lone byte 26, the end-of-file mark of DOS, is content and not emptiness.
TEST(RoutineFile, FilesInTheDirectoryBeforehand) {
  const std::string routine = crlf({"SUB Init", "  x = 1", "END SUB"});
  const std::string written =
      crlf({"'> SUB Init <", "", "  x = 1", "'>  End of Subroutine  <"});
  // The last row keeps the spelling found on the disk: INIT.BAS is reused and reported as such, so
  // no second file arises that differs from it only in letter case.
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
      {"one in other letters is replaced and named as it stands",
       {{"INIT.BAS", crlf({"'> SUB Init (old) <", "", "old body"})}},
       "INIT.BAS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    for (const auto& [name, bytes] : c.before) rig.dir.write(name, bytes);
    rig.dir.write("src.bas", routine);
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.report.files, Files{c.fileName});
    EXPECT_EQ(rig.dir.read(c.fileName), written);
    // The file the routine went into was checked just above. The others that stood there
    // beforehand must still hold their old bytes.
    for (const auto& [name, bytes] : c.before)
      if (name != c.fileName) {
        EXPECT_EQ(rig.dir.read(name), bytes) << name;
      }
  }
}

// Every routine file records the canonical path of its source.  One that
// records another source is someone else's and keeps its name; one that
// records none (older, copied by cp, or on a file system that keeps
// none) is replaced as before and given the record.
TEST(RoutineFile, ARoutineFileRecordsItsSource) {
  const std::string routine = crlf({"SUB Init", "  x = 1", "END SUB"});
  const std::string old = crlf({"'> SUB Init (old) <", "", "old body"});
  const std::string elsewhere = "/elsewhere/other.bas";
  const struct {
    const char* what;
    std::optional<std::string> before;  // the record of Init.bas ("": this source's)
    bool diskKeepsRecords;
    const char* fileName;
    std::optional<std::string> after;  // the record of the file written
  } cases[] = {
      {"no record: replaced, and given one", std::nullopt, true, "Init.bas", ""},
      {"this source's record: replaced", "", true, "Init.bas", ""},
      {"another source's record: kept", elsewhere, true, "Init2.bas", ""},
      {"another source's, on a disk that keeps none: replaced as before", elsewhere, false, "Init.bas",
       elsewhere},
      {"a record longer than most paths: kept", std::string(3000, 'x'), true, "Init2.bas", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    rig.dir.write("src.bas", routine);
    const std::string self = std::filesystem::canonical("src.bas").string();
    rig.dir.write("Init.bas", old);
    if (c.before) {
      const std::string value = c.before->empty() ? self : *c.before;
      ASSERT_EQ(setxattr("Init.bas", "user.kestrin.source", value.data(), value.size(), 0), 0);
    }
    if (!c.diskKeepsRecords) rig.disk.keepNoRecords();
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.report.files, Files{c.fileName});
    EXPECT_EQ(rig.dir.read(c.fileName),
              crlf({"'> SUB Init <", "", "  x = 1", "'>  End of Subroutine  <"}));
    if (std::string(c.fileName) != "Init.bas") {
      EXPECT_EQ(rig.dir.read("Init.bas"), old);
    }
    std::string record(8192, '\0');
    const ssize_t got = getxattr(c.fileName, "user.kestrin.source", record.data(), record.size());
    ASSERT_GE(got, 0) << std::strerror(errno);
    record.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(record, c.after->empty() ? self : *c.after);
  }
}

// Extracts a source of one routine, Init, with `call` failing once with
// `error` on its routine file: the fault came, and the file is written
// all the same.
void expectWrittenThroughOneFault(ExtractRig& rig, DiskCall call, int error) {
  rig.dir.write("src.bas", crlf({"SUB Init", "END SUB"}));
  rig.disk.failOnce(call, "Init.bas", error);
  extractAllRoutines(rig.program, "src.bas");
  EXPECT_TRUE(rig.disk.failed());
  EXPECT_EQ(rig.report.files, Files{"Init.bas"});
}

// A file system that will not keep the record takes the file all the
// same: the routine file is written, without a record.
TEST(RoutineFile, ARecordRefusedLeavesTheFileWritten) {
  ExtractRig rig;
  expectWrittenThroughOneFault(rig, DiskCall::SetRecord, ENOTSUP);
  EXPECT_EQ(getxattr("Init.bas", "user.kestrin.source", nullptr, 0), -1);
  EXPECT_EQ(errno, ENODATA);
}

// The output directory is held by the extraction while its routine files
// are judged and written, so that another run's extraction waits; it is
// let go once they are closed.
TEST(RoutineFile, TheDirectoryIsHeldWhileTheRoutineFilesAreWritten) {
  const auto heldByAnother = [] {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
  };
  ExtractRig rig;
  rig.dir.write("src.bas", crlf({"SUB Init", "END SUB", "SUB Done", "END SUB"}));
  int seen = 0;
  rig.disk.beforeFirstWrite(".bas", [&] {
    EXPECT_TRUE(heldByAnother());
    ++seen;
  });
  extractAllRoutines(rig.program, "src.bas");
  EXPECT_EQ(seen, 2);
  EXPECT_FALSE(heldByAnother());
}

// The report gathers the files of both runs, hence four entries. The second run starts again at
// the bare name and recognises both files by their headers; if it took them for a user's files, it
// would go on to Init3.bas and Init4.bas.
TEST(RoutineFile, ExtractingTwiceGivesTheSameFiles) {
  ExtractRig rig;
  rig.dir.write("src.bas",
                crlf({"SUB Init", "END SUB", "SUB Init", "END SUB"}));
  extractAllRoutines(rig.program, "src.bas");
  extractAllRoutines(rig.program, "src.bas");
  EXPECT_EQ(rig.report.files,
            (Files{"Init.bas", "Init2.bas", "Init.bas", "Init2.bas"}));
}

// openSubFile is called directly with a routine count of zero, and the state is filled in by hand
// for it. The program must end before any file is created or reported.
TEST(RoutineFile, CounterGuardOpensNothing) {
  ExtractRig rig;
  rig.program.state.currentLine = "SUB Init";
  rig.program.state.routineCount = 0;
  ExtractionRecord record;
  EXPECT_THROW(openSubFile(rig.program, record), ProgramEnd);
  EXPECT_TRUE(rig.report.files.empty());
  EXPECT_FALSE(rig.dir.exists("Init.bas"));
  // The status is read from the program, so it must have been set there before the exception left
  // the function.
  EXPECT_EQ(rig.program.exitStatus, 1);
}

TEST(RoutineFile, FailedOpenReportsTheOpenStretch) {
  const struct {
    const char* firstLine;
    int lineNumber;
  } cases[] = {{"SUB Init", 970}, {"FUNCTION Init", 850}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    ExtractRig rig;
    rig.dir.write("src.bas", crlf({c.firstLine}));
    rig.disk.failOnce(DiskCall::Open, "Init.bas", ENFILE);
    try {
      extractAllRoutines(rig.program, "src.bas");
      ADD_FAILURE() << "no error";
    } catch (const BasicError& e) {
      EXPECT_EQ(e.errorNumber(), 67);
      EXPECT_EQ(e.lineNumber(), c.lineNumber);
    }
  }
}

// The descriptor that holds the current directory is given back when the
// process has none left for a routine file: the file is written, unheld.
TEST(RoutineFile, TheDirectorysHoldGivesItsDescriptorBack) {
  ExtractRig rig;
  expectWrittenThroughOneFault(rig, DiskCall::Open, EMFILE);
}

// A routine file has one kind of line end throughout, even where its source mixes them: a stray
// one is not copied with its line. A source with lone CRs, or with no line end at all, gives CR
// LF. In the last row the routine is never ended, so the file stops after the header and the empty
// line.
TEST(RoutineFile, KeepsTheLineEndsOfItsSource) {
  const struct {
    const char* what;
    std::string source;
    std::string routineFile;
  } cases[] = {
      {"CR LF", "SUB A\r\n  x\r\nEND SUB\r\n",
       "'> SUB A <\r\n\r\n  x\r\n'>  End of Subroutine  <\r\n"},
      {"LF", "SUB A\n  x\nEND SUB\n",
       "'> SUB A <\n\n  x\n'>  End of Subroutine  <\n"},
      {"CR", "SUB A\r  x\rEND SUB\r",
       "'> SUB A <\r\n\r\n  x\r\n'>  End of Subroutine  <\r\n"},
      {"CR LF with a stray LF before the end line", "SUB A\r\n  x\nEND SUB\r\n",
       "'> SUB A <\r\n\r\n  x\r\n'>  End of Subroutine  <\r\n"},
      {"LF with a stray CR LF", "' lf\nSUB A\r\n  x\nEND SUB\n",
       "'> SUB A <\n\n  x\n'>  End of Subroutine  <\n"},
      {"no line end at all", "SUB A", "'> SUB A <\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    rig.dir.write("src.bas", c.source);
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.dir.read("A.bas"), c.routineFile);
  }
}

// Whatever stands at a routine's name, the routine is written into a
// regular file of the directory that nothing else needs, the thing at
// the name is left as it was, and the run goes on to its next routine.
TEST(RoutineFile, ThingsAtARoutinesName) {
  namespace fs = std::filesystem;
  const std::string header = crlf({"'> SUB Init (old) <", "", "old"});
  const struct {
    const char* what;
    std::function<void(ScratchDir&)> make;  // puts the thing at Init.bas
    const char* fileName;                   // the routine's file
    std::function<void(ScratchDir&)> check;  // the thing is untouched
  } cases[] = {
      {"nothing", [](ScratchDir&) {}, "Init.bas", [](ScratchDir&) {}},
      {"an empty file", [](ScratchDir& d) { d.write("Init.bas", ""); }, "Init.bas",
       [](ScratchDir&) {}},
      {"a file Kestrin wrote", [&](ScratchDir& d) { d.write("Init.bas", header); },
       "Init.bas", [](ScratchDir&) {}},
      {"a foreign file", [](ScratchDir& d) { d.write("Init.bas", "PRINT 1\r\n"); },
       "Init2.bas", [](ScratchDir& d) { EXPECT_EQ(d.read("Init.bas"), "PRINT 1\r\n"); }},
      // Only the whole "'> " marks a routine file: a user's program
      // that begins with a comment line is someone else's.
      {"a foreign file that begins with a comment",
       [](ScratchDir& d) { d.write("Init.bas", "' my notes\r\n"); }, "Init2.bas",
       [](ScratchDir& d) { EXPECT_EQ(d.read("Init.bas"), "' my notes\r\n"); }},
      {"a foreign file that begins with \"'>\" and no blank",
       [](ScratchDir& d) { d.write("Init.bas", "'>>> notes\r\n"); }, "Init2.bas",
       [](ScratchDir& d) { EXPECT_EQ(d.read("Init.bas"), "'>>> notes\r\n"); }},
      {"a foreign file of the two bytes \"'>\"", [](ScratchDir& d) { d.write("Init.bas", "'>"); },
       "Init2.bas", [](ScratchDir& d) { EXPECT_EQ(d.read("Init.bas"), "'>"); }},
      {"a foreign file whose first line has 40,000 bytes",
       [](ScratchDir& d) { d.write("Init.bas", std::string(40000, 'x') + "\n"); }, "Init2.bas",
       [](ScratchDir& d) { EXPECT_EQ(d.read("Init.bas").size(), 40001u); }},
      {"a symbolic link into the directory",
       [&](ScratchDir& d) {
         d.write("other.bas", header);
         fs::create_symlink("other.bas", "Init.bas");
       },
       "Init2.bas",
       [&](ScratchDir& d) {
         EXPECT_TRUE(fs::is_symlink("Init.bas"));
         EXPECT_EQ(d.read("other.bas"), header);
       }},
      {"a symbolic link out of the directory",
       [&](ScratchDir& d) {
         fs::create_directory("outside");
         d.write("outside/x.bas", header);
         fs::create_directory("work");
         fs::current_path("work");
         fs::create_symlink("../outside/x.bas", "Init.bas");
       },
       "Init2.bas",
       [&](ScratchDir& d) { EXPECT_EQ(d.read("outside/x.bas"), header); }},
      {"a dangling symbolic link",
       [](ScratchDir&) {
         fs::create_directory("work");
         fs::current_path("work");
         fs::create_symlink("../elsewhere/x", "Init.bas");
       },
       "Init2.bas", [](ScratchDir&) { EXPECT_FALSE(fs::exists("../elsewhere")); }},
      {"a symbolic link to a device", [](ScratchDir&) { fs::create_symlink("/dev/null", "Init.bas"); },
       "Init2.bas", [](ScratchDir&) { EXPECT_TRUE(fs::is_symlink("Init.bas")); }},
      {"a hard link to an empty file",
       [](ScratchDir& d) {
         d.write("Empty.bas", "");
         fs::create_hard_link("Empty.bas", "Init.bas");
       },
       "Init2.bas",
       [](ScratchDir& d) {
         EXPECT_EQ(d.read("Empty.bas"), "");
         EXPECT_EQ(fs::hard_link_count("Init.bas"), 2u);
       }},
      {"a hard link to a routine file of an earlier run out of the directory",
       [&](ScratchDir& d) {
         fs::create_directory("outside");
         d.write("outside/x.bas", header);
         fs::create_directory("work");
         fs::current_path("work");
         fs::create_hard_link("../outside/x.bas", "Init.bas");
       },
       "Init2.bas",
       [&](ScratchDir& d) { EXPECT_EQ(d.read("outside/x.bas"), header); }},
      {"a hard link to the source", [](ScratchDir&) { fs::create_hard_link("src.bas", "Init.bas"); },
       "Init2.bas", [](ScratchDir&) {}},
      {"a named pipe", [](ScratchDir&) { ASSERT_EQ(mkfifo("Init.bas", 0644), 0); }, "Init2.bas",
       [](ScratchDir&) { EXPECT_TRUE(fs::is_fifo("Init.bas")); }},
      {"a directory", [](ScratchDir&) { fs::create_directory("Init.bas"); }, "Init2.bas",
       [](ScratchDir&) { EXPECT_TRUE(fs::is_directory("Init.bas")); }},
  };
  const std::string source =
      crlf({"SUB First", "END SUB", "SUB Init", "  x = 1", "END SUB", "SUB Last", "END SUB"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    rig.dir.write("src.bas", source);
    c.make(rig.dir);
    if (!fs::exists("src.bas")) fs::copy_file(rig.dir.path() / "src.bas", "src.bas");
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.report.files, (Files{"First.bas", c.fileName, "Last.bas"}));
    EXPECT_EQ(rig.dir.read(fs::absolute(c.fileName).string()),
              crlf({"'> SUB Init <", "", "  x = 1", "'>  End of Subroutine  <"}));
    EXPECT_EQ(rig.dir.read(fs::absolute("src.bas").string()), source);
    c.check(rig.dir);
  }
}

TEST(RoutineFile, NumberedNamesOfNeighbouringNamesMeet) {
  // Step1000 and Step1001 both number as Step1002, Step1003, ...; a name
  // once taken stays taken, whichever bare name took it, and the numbers
  // go on into more digits (Step10 and two digits) past 9.
  const struct {
    // With the number 2, Step1000 gives up its last digit and becomes Step1002, which is also the
    // bare name of another routine. Coming later, that routine finds its name taken and, as number
    // 2 yields the same name again, gets Step1003. In the last row Step1001 is still free for its
    // first owner because numbering starts at 2. Its second owner finds 1002 to 1009 taken and
    // gets Step1010, and the last Step1000 gets Step1011.
    const char* what;
    std::vector<const char*> routines;
    Files fileNames;
  } cases[] = {
      {"two bare names share their numbered names",
       {"Step1000a", "Step1000b", "Step1001a", "Step1001b"},
       {"Step1000.bas", "Step1002.bas", "Step1001.bas", "Step1003.bas"}},
      {"a numbered name taken earlier numbers a later bare name",
       {"Step1000a", "Step1000b", "Step1002"},
       {"Step1000.bas", "Step1002.bas", "Step1003.bas"}},
      {"ten of one name and one more of its neighbour",
       {"Step1000", "Step1000", "Step1000", "Step1000", "Step1000", "Step1000", "Step1000",
        "Step1000", "Step1000", "Step1001", "Step1001", "Step1000"},
       {"Step1000.bas", "Step1002.bas", "Step1003.bas", "Step1004.bas", "Step1005.bas",
        "Step1006.bas", "Step1007.bas", "Step1008.bas", "Step1009.bas", "Step1001.bas",
        "Step1010.bas", "Step1011.bas"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    std::string source;
    for (const char* name : c.routines) source += crlf({std::string("SUB ") + name, "END SUB"});
    rig.dir.write("src.bas", source);
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.report.files, c.fileNames);
  }
}

// A disk on which someone else makes a file at a name just before
// Kestrin creates its own there.
class RacedDisk : public FaultyDisk {
 public:
  // The rival file is made directly on the disk, just before the real open runs with its flags
  // unchanged. Any look at the directory beforehand has found the name free, so only the open
  // itself can notice the newcomer.
  int openAt(int dir, const std::string& path, int flags, mode_t mode) override {
    // Opens without O_CREAT pass through untouched, so merely looking at the name does not set off
    // the race. The flag limits it to one time.
    if ((flags & O_CREAT) && path == "Second.bas" && !raced_) {
      raced_ = true;
      std::ofstream("Second.bas", std::ios::binary) << "made meanwhile\r\n";
    }
    return FaultyDisk::openAt(dir, path, flags, mode);
  }

 private:
  bool raced_ = false;
};

// The name is lost between choosing and creating it. The routine must move on to Second2.bas and
// leave the rival's text alone.
TEST(RoutineFile, AFileMadeDuringTheExtractionIsKept) {
  ExtractRig rig;
  rig.dir.write("src.bas", crlf({"SUB First", "END SUB", "SUB Second", "END SUB"}));
  RacedDisk disk;
  // The channels and the program are built here because they must use the raced disk. They share
  // the rig's console and report, so the results are still read from the rig.
  FileChannels files(rig.console, disk);
  Program program{SharedState{}, rig.console, files, rig.report};
  program.state.displayMode = "C";
  extractAllRoutines(program, "src.bas");
  EXPECT_EQ(rig.report.files, (Files{"First.bas", "Second2.bas"}));
  EXPECT_EQ(rig.dir.read("Second.bas"), "made meanwhile\r\n");
}

TEST(RoutineFile, ReplacedInPlaceKeepingPermissions) {
  // A second extraction writes into the same file: its permissions stay,
  // and a shorter text leaves nothing of the longer one behind.
  ExtractRig rig;
  // The first body is longer than the second run's whole text, so a file that was not shortened
  // would show its remains.
  rig.dir.write("src.bas", crlf({"SUB Init", "  a long body line of the first run", "END SUB"}));
  extractAllRoutines(rig.program, "src.bas");
  ASSERT_EQ(chmod("Init.bas", 0600), 0);
  struct stat before;
  ASSERT_EQ(stat("Init.bas", &before), 0);
  rig.dir.write("src.bas", crlf({"SUB Init", "END SUB"}));
  extractAllRoutines(rig.program, "src.bas");
  const std::string written = crlf({"'> SUB Init <", "", "'>  End of Subroutine  <"});
  EXPECT_EQ(rig.dir.read("Init.bas"), written);
  struct stat after;
  ASSERT_EQ(stat("Init.bas", &after), 0);
  // The same inode means that the file was written in place and not swapped for a new one, which
  // could have lost its permissions.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // The mask drops the file type from the mode and leaves the permission bits.
  EXPECT_EQ(after.st_mode & 07777, 0600u);
}

TEST(RoutineFile, ARoutineFileWithASecondLinkIsNeverWritten) {
  // A hard link made to an earlier routine file may stand anywhere: the
  // file is no longer Kestrin's alone, and neither name sees a change.
  ExtractRig rig;
  rig.dir.write("src.bas", crlf({"SUB Init", "  first run", "END SUB"}));
  extractAllRoutines(rig.program, "src.bas");
  // The first run's text is kept, since both names must still show it after the second run.
  const std::string first = rig.dir.read("Init.bas");
  ASSERT_EQ(link("Init.bas", "Linked.bas"), 0);
  rig.dir.write("src.bas", crlf({"SUB Init", "END SUB"}));
  extractAllRoutines(rig.program, "src.bas");
  // The first entry belongs to the first run. In the second the header alone would allow a
  // replacement, but the link count of 2 sends the routine to Init2.bas.
  EXPECT_EQ(rig.report.files, (Files{"Init.bas", "Init2.bas"}));
  EXPECT_EQ(rig.dir.read("Init.bas"), first);
  EXPECT_EQ(rig.dir.read("Linked.bas"), first);
  EXPECT_EQ(rig.dir.read("Init2.bas"), crlf({"'> SUB Init <", "", "'>  End of Subroutine  <"}));
}

// Inode flags for the file open on `fd` (chattr's +a and +i), added or
// taken away; false where the file system or the user may not.
bool setInodeFlags(const char* name, int flags, bool on) {
  // Opening for reading is enough for these ioctls, and it is needed when a flag is taken away: an
  // immutable file cannot be opened for writing.
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int now = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
  if (done) {
    // The flags are read first and only the wanted bits changed, so others that the file system
    // has set are kept.
    now = on ? now | flags : now & ~flags;
    done = ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
  }
  close(fd);
  return done;
}

// A file at a routine's name that will not be opened for writing, for
// whatever reason of its own, is left as it is and the routine takes the
// next number; the run goes on.
TEST(RoutineFile, AFileThatWillNotOpenForWritingKeepsItsName) {
  // By its header this file may be replaced, so only the refused open can make the routine choose
  // another name.
  const std::string old = crlf({"'> SUB Init (old) <", "", "old"});
  const struct {
    const char* what;
    int inodeFlag;  // chattr flag to set, or 0
    int openError;  // the open of Init.bas fails so, or 0
  } cases[] = {
      {"append-only", FS_APPEND_FL, 0},
      {"immutable", FS_IMMUTABLE_FL, 0},
      {"access refused", 0, EACCES},
      {"operation not permitted", 0, EPERM},
      {"being run", 0, ETXTBSY},
      {"on a file system mounted read-only", 0, EROFS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig;
    rig.dir.write("Init.bas", old);
    // Setting these flags takes a privilege and a file system that supports them. A row that
    // cannot be set up is left out by itself, where GTEST_SKIP would end the whole test.
    if (c.inodeFlag != 0 && !setInodeFlags("Init.bas", c.inodeFlag, true)) {
      std::cout << "  (" << c.what << " left out: the file system or the user may not)\n";
      continue;
    }
    rig.dir.write("src.bas", crlf({"SUB Init", "END SUB", "SUB Last", "END SUB"}));
    FaultyDisk disk;
    // The error strikes the first open of Init.bas only. A second try at the same name would
    // succeed and show in the report as Init.bas.
    if (c.openError != 0) disk.failOnce(DiskCall::Open, "Init.bas", c.openError);
    FileChannels files(rig.console, disk);
    Program program{SharedState{}, rig.console, files, rig.report};
    extractAllRoutines(program, "src.bas");
    // The flag comes off before the checks and before the rig goes out of scope, since a file that
    // carries it cannot be deleted.
    if (c.inodeFlag != 0) setInodeFlags("Init.bas", c.inodeFlag, false);
    EXPECT_EQ(rig.report.files, (Files{"Init2.bas", "Last.bas"}));
    EXPECT_EQ(rig.dir.read("Init.bas"), old);
    EXPECT_EQ(rig.dir.read("Init2.bas"), crlf({"'> SUB Init <", "", "'>  End of Subroutine  <"}));
  }
}

TEST(RoutineFile, ReadOnlyRoutineFileIsKept) {
  if (geteuid() == 0) GTEST_SKIP() << "as root (run as nobody): root may write a read-only file";
  ExtractRig rig;
  const std::string old = crlf({"'> SUB Init (old) <", "", "old"});
  rig.dir.write("Init.bas", old);
  ASSERT_EQ(chmod("Init.bas", 0444), 0);
  rig.dir.write("src.bas", crlf({"SUB Init", "END SUB", "SUB Last", "END SUB"}));
  extractAllRoutines(rig.program, "src.bas");
  EXPECT_EQ(rig.report.files, (Files{"Init2.bas", "Last.bas"}));
  EXPECT_EQ(rig.dir.read("Init.bas"), old);
}

}  // namespace
}  // namespace kestrin::testing
