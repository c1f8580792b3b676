// Sources saved as UTF-16, little and big endian: their lines, keywords
// and names read by characters, their routine files written in the
// source's encoding with its byte order mark, --list's rows in UTF-8, a
// second extraction over the first (in either encoding), another
// source's UTF-16 routine file, and what is no proper UTF-16 (a surrogate
// alone, an odd last byte) kept as it was.
#include <iconv.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "extract/extract_all.h"
#include "extract/extract_rig.h"
#include "extract/script_listing.h"

namespace kestrin::testing {
namespace {

using Strings = std::vector<std::string>;
using namespace std::string_literals;

struct Encoding {
  const char* name;  // as iconv knows it
  std::string mark;
};
const Encoding kLittleEndian{"UTF-16LE", "\xFF\xFE"};
const Encoding kBigEndian{"UTF-16BE", "\xFE\xFF"};

// `text` (UTF-8) in `encoding`, without a mark: iconv's reading, so that
// the expected bytes owe nothing to the program's own.
std::string inUtf16(const std::string& text, const Encoding& encoding) {
  iconv_t cd = iconv_open(encoding.name, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::string joined(const Strings& lines, const std::string& lineEnd = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

// A file of `lines` as a UTF-16 text holds them: the mark, then the lines.
std::string utf16File(const Strings& lines, const Encoding& encoding, const std::string& lineEnd = "\r\n") {
  return encoding.mark + inUtf16(joined(lines, lineEnd), encoding);
}

struct Utf16Case {
  const char* what;
  Strings source;
  std::vector<Strings> files;  // each: its name, then its lines
  Strings listed;              // --list's rows
  std::string lineEnd = "\r\n";
};

const std::string kLongName = [] {
  std::string name;
  for (int i = 0; i < 76; ++i) name += "\xC3\xA9";  // é
  return name;
}();
const std::string kSeventy = kLongName.substr(0, 70 * 2);

const Utf16Case kCases[] = {
    {"a SUB and a FUNCTION with names beyond ASCII",
     {"REM top", "SUB Größe (a)", "  PRINT \"ü\"", "END SUB", "FUNCTION Ärger€xyzabc%", "  Ärger = 1",
      "END FUNCTION"},
     {{"Größe.bas", "'> SUB Größe (a) <", "", "  PRINT \"ü\"", "'>  End of Subroutine  <"},
      {"Ärger€xy.bas", "'> FUNCTION Ärger€xyzabc% <", "", "  Ärger = 1", "'>  End of Function  <"}},
     {"Größe\tSUB\t2\t4\tGröße.bas", "Ärger€xyzabc%\tFUNCTION\t5\t7\tÄrger€xy.bas"}},
    {"names of 8 characters, dots out past 4 characters, numbers after 7",
     {"SUB Größenänderung1", "END SUB", "SUB Größenänderung2", "END SUB", "SUB Ü.Ö", "END SUB",
      "SUB Über.Maß", "END SUB"},
     {{"Größenän.bas", "'> SUB Größenänderung1 <", "", "'>  End of Subroutine  <"},
      {"Größenä2.bas", "'> SUB Größenänderung2 <", "", "'>  End of Subroutine  <"},
      {"Ü.Ö.bas", "'> SUB Ü.Ö <", "", "'>  End of Subroutine  <"},
      {"ÜberMaß.bas", "'> SUB Über.Maß <", "", "'>  End of Subroutine  <"}},
     {"Größenänderung1\tSUB\t1\t2\tGrößenän.bas", "Größenänderung2\tSUB\t3\t4\tGrößenä2.bas",
      "Ü.Ö\tSUB\t5\t6\tÜ.Ö.bas", "Über.Maß\tSUB\t7\t8\tÜberMaß.bas"}},
    {"the header's 74 characters; a routine of one line; a property",
     {"SUB " + kLongName, "END SUB", "SUB Warte: PRINT \"ä\": END SUB", "Property Get Länge () As Integer",
      "  Property = 3", "End Property"},
     {{"éééééééé.bas", "'> SUB " + kSeventy + " <", "", "'>  End of Subroutine  <"},
      {"Warte.bas", "'> SUB Warte: PRINT \"ä\": END SUB <", "", "'>  End of Subroutine  <"},
      {"Länge.bas", "'> Property Get Länge () As Integer <", "", "  Property = 3", "'>  End of Property  <"}},
     {kLongName + "\tSUB\t1\t2\téééééééé.bas", "Warte\tSUB\t3\t3\tWarte.bas",
      "Länge\tPROPERTY\t4\t6\tLänge.bas"}},
    {"LF line ends, and a character beyond the 16 bits (a surrogate pair)",
     {"Sub Smile😀 ()", "  x = \"😀\"", "End Sub"},
     {{"Smile😀.bas", "'> Sub Smile😀 () <", "", "  x = \"😀\"", "'>  End of Subroutine  <"}},
     {"Smile😀\tSUB\t1\t3\tSmile😀.bas"},
     "\n"},
};

TEST(Utf16Sources, EveryCaseBothWays) {
  for (const Utf16Case& c : kCases) {
    for (const Encoding& encoding : {kLittleEndian, kBigEndian}) {
      SCOPED_TRACE(std::string(c.what) + ", " + encoding.name);
      {
        ExtractRig rig(false, /*interactive=*/false);
        rig.dir.write("src.bas", utf16File(c.source, encoding, c.lineEnd));
        extractAllRoutines(rig.program, "src.bas");
        Strings names;
        for (const Strings& file : c.files) names.push_back(file[0]);
        EXPECT_EQ(rig.report.files, names);
        for (const Strings& file : c.files)
          EXPECT_EQ(rig.dir.read(file[0]), utf16File(Strings(file.begin() + 1, file.end()), encoding, c.lineEnd))
              << file[0];
      }
      ExtractRig rig(false, /*interactive=*/false);
      rig.dir.write("src.bas", utf16File(c.source, encoding, c.lineEnd));
      listRoutinesForScripts(rig.program, "src.bas");
      EXPECT_EQ(rig.report.listed, c.listed);
    }
  }
}

// A second extraction replaces its own routine files, whatever the
// source was saved as the first time: the header mark is read in each
// file's own encoding, after its byte order mark.
TEST(Utf16Sources, ASecondExtractionReplacesItsOwnFilesInEitherEncoding) {
  const Strings source = {"SUB Größe", "  x = 1", "END SUB"};
  const Strings file = {"'> SUB Größe <", "", "  x = 1", "'>  End of Subroutine  <"};
  const struct {
    const char* what;
    std::string first, second, after;
  } cases[] = {
      {"UTF-16 twice", utf16File(source, kLittleEndian), utf16File(source, kLittleEndian),
       utf16File(file, kLittleEndian)},
      {"big endian after little endian", utf16File(source, kLittleEndian), utf16File(source, kBigEndian),
       utf16File(file, kBigEndian)},
      {"UTF-16 after UTF-8", joined(source), utf16File(source, kBigEndian), utf16File(file, kBigEndian)},
      {"UTF-8 after UTF-16", utf16File(source, kLittleEndian), joined(source), joined(file)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig(false, /*interactive=*/false);
    rig.dir.write("src.bas", c.first);
    extractAllRoutines(rig.program, "src.bas");
    rig.dir.write("src.bas", c.second);
    listRoutinesForScripts(rig.program, "src.bas");
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.report.files, (Strings{"Größe.bas", "Größe.bas"}));
    EXPECT_EQ(rig.report.listed, Strings{"Größe\tSUB\t1\t3\tGröße.bas"});
    EXPECT_EQ(rig.dir.read("Größe.bas"), c.after);
  }
}

// A UTF-16 routine file that records another source keeps its name (the
// routine is numbered); one that records none is replaced as before; a
// UTF-16 file that is no routine file is kept.
TEST(Utf16Sources, AnotherSourcesRoutineFileInUtf16IsKept) {
  const std::string old = utf16File({"'> SUB Init (old) <", "", "old"}, kLittleEndian);
  const std::string foreign = utf16File({"REM mine"}, kLittleEndian);
  const struct {
    const char* what;
    std::string before;
    const char* record;  // nullptr: none
    const char* fileName;
  } cases[] = {
      {"another source's", old, "/elsewhere/other.bas", "Init2.bas"},
      {"no record", old, nullptr, "Init.bas"},
      {"no routine file", foreign, nullptr, "Init2.bas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractRig rig(false, /*interactive=*/false);
    rig.dir.write("src.bas", utf16File({"SUB Init", "END SUB"}, kLittleEndian));
    rig.dir.write("Init.bas", c.before);
    if (c.record) {
      ASSERT_EQ(setxattr("Init.bas", "user.kestrin.source", c.record, std::strlen(c.record), 0), 0);
    }
    listRoutinesForScripts(rig.program, "src.bas");
    extractAllRoutines(rig.program, "src.bas");
    EXPECT_EQ(rig.report.listed, Strings{"Init\tSUB\t1\t2\t" + std::string(c.fileName)});
    EXPECT_EQ(rig.report.files, Strings{c.fileName});
    EXPECT_EQ(rig.dir.read(c.fileName),
              utf16File({"'> SUB Init <", "", "'>  End of Subroutine  <"}, kLittleEndian));
    if (std::string(c.fileName) != "Init.bas") {
      EXPECT_EQ(rig.dir.read("Init.bas"), c.before);
    }
  }
}

// What is no proper UTF-16 stays as it was: a surrogate alone is written
// back where it stood (in a name it gives "_"), and an odd last byte is
// written back as the byte it was, followed by the line end every line
// of a routine file gets.
TEST(Utf16Sources, ASurrogateAloneAndAnOddLastByteAreKept) {
  const std::string lone = "\x00\xD8"s;  // U+D800, little endian
  const std::string source = kLittleEndian.mark + inUtf16("SUB A", kLittleEndian) + lone +
                             inUtf16("b\r\n  x", kLittleEndian) + lone + inUtf16("\r\n", kLittleEndian) + "Z";
  ExtractRig rig(false, /*interactive=*/false);
  rig.dir.write("src.bas", source);
  listRoutinesForScripts(rig.program, "src.bas");
  extractAllRoutines(rig.program, "src.bas");
  EXPECT_EQ(rig.report.files, Strings{"A_b.bas"});
  ASSERT_EQ(rig.report.listed.size(), 1u);
  EXPECT_EQ(rig.report.listed[0], "A\xED\xA0\x80" "b\tSUB\t1\t3\tA_b.bas");
  EXPECT_EQ(rig.dir.read("A_b.bas"), kLittleEndian.mark + inUtf16("'> SUB A", kLittleEndian) + lone +
                                         inUtf16("b <\r\n\r\n  x", kLittleEndian) + lone +
                                         inUtf16("\r\n", kLittleEndian) + "Z" + inUtf16("\r\n", kLittleEndian));
}

}  // namespace
}  // namespace kestrin::testing
