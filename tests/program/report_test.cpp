#include "program/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kestrin {
namespace {

std::string contentsOf(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  return text;
}

struct Written {
  std::string out;
  std::string err;
};

// What a StreamReport wrote on standard output and standard error (two
// temporary files) while `use` reported through it, read once the report
// and its output are gone.
template <class Use>
Written writtenBy(bool outIsTerminal, const Use& use) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Written written;
  if (out != nullptr && err != nullptr) {
    {
      DescriptorOutput device(fileno(out), -1);
      StandardOutput lines(device, [] { return false; });
      StreamReport report(lines, err, outIsTerminal);
      use(report);
    }
    written = {contentsOf(out), contentsOf(err)};
  } else {
    ADD_FAILURE() << "no temporary file for standard output or standard error";
  }
  for (std::FILE* file : {out, err})
    if (file != nullptr) std::fclose(file);
  return written;
}

// The batch form: the routine files on standard output; on standard
// error nothing of the screen's messages, and every closing line and
// script note after "kestrin: ".
TEST(StreamReport, IsQuietButForFailuresAndNotes) {
  const Written written = writtenBy(false, [](StreamReport& report) {
    report.message("* COMPLETED!! *");
    report.routineFile("parts/Max%.bas");
    report.scriptNote("empty.bas: no SUB or FUNCTION found");
    report.closingLine("Center.bas: No space left on device (error 61 at line 1300)");
    EXPECT_EQ(report.finishOut(), 0);
  });
  EXPECT_EQ(written.out, "parts/Max%.bas\n");
  EXPECT_EQ(written.err,
            "kestrin: empty.bas: no SUB or FUNCTION found\n"
            "kestrin: Center.bas: No space left on device (error 61 at line 1300)\n");
}

// A name's control bytes never reach a terminal: every message on
// standard error shows them as "?", and so does standard output when it
// is a terminal; standard output to a pipe or a file keeps the name's
// bytes for the script that reads it.
TEST(StreamReport, ShowsControlBytesOfNamesAsQuestionMarks) {
  struct Case {
    const char* what;
    bool outIsTerminal;
    std::string out;
  };
  const std::string name = "p\033]0;title\a/x\tq\x7F\x80.bas";
  for (const Case& c : {Case{"a pipe or a file", false, name + "\n"},
                        Case{"a terminal", true, "p?]0;title?/x?q?\x80.bas\n"}}) {
    SCOPED_TRACE(c.what);
    const Written written = writtenBy(c.outIsTerminal, [&name](StreamReport& report) {
      report.routineFile(name);
      report.closingLine(name + ": does not exist in this directory");
      report.scriptNote("\033[2J.bas: no SUB or FUNCTION found");
      EXPECT_EQ(report.finishOut(), 0);
    });
    EXPECT_EQ(written.out, c.out);
    EXPECT_EQ(written.err,
              "kestrin: p?]0;title?/x?q?\x80.bas: does not exist in this directory\n"
              "kestrin: ?[2J.bas: no SUB or FUNCTION found\n");
  }
}

// The terminal form keeps the closing lines for after the farewell, and
// nothing that only a script is told.
TEST(ScreenReport, KeepsTheClosingLinesOnly) {
  ScreenReport report;
  report.message("Error Located: Bad File Name");
  report.scriptNote("empty.bas: no SUB or FUNCTION found");
  report.closingLine("de-mo.bas: Bad File Name");
  EXPECT_EQ(report.closingLines(), std::vector<std::string>{"de-mo.bas: Bad File Name"});
}

}  // namespace
}  // namespace kestrin
