#include "files/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "support/piece_source.h"

namespace kestrin {
namespace {

using testing::PieceSource;

// A text that stands whole in memory, as a mapped file does: the reader
// reads it where it stands, a window at a time.
class WholeSource : public ByteSource {
 public:
  explicit WholeSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char*, std::size_t) override {
    // An empty text is no text in memory: it is read, and ends at once.
    EXPECT_TRUE(bytes_.empty()) << "read() of a text that stands whole in memory";
    return 0;
  }
  std::span<const char> wholeText() override { return {bytes_.data(), bytes_.size()}; }
  void nextWindow(std::size_t at, std::size_t size) override {
    EXPECT_EQ(at, next_);
    next_ = at + size;
    ++windows_;
  }
  int windows() const { return windows_; }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
  int windows_ = 0;
};

// The bytes in pieces of `piece` (blocks of `block`), or (piece 0)
// standing whole in memory, read in windows of `block`.
struct EitherSource {
  EitherSource(std::string_view bytes, std::size_t piece) : pieces(bytes, piece), whole(bytes), inMemory(piece == 0) {}
  ByteSource& source() { return inMemory ? static_cast<ByteSource&>(whole) : pieces; }
  PieceSource pieces;
  WholeSource whole;
  bool inMemory;
};

// The text of the line is thrown away; 0 means that a line was read, which also moves the reader
// on.
int errorOf(LineReader& reader) {
  std::string line;
  try {
    reader.readLine(line);
  } catch (const BasicError& e) {
    return e.errorNumber();
  }
  return 0;
}

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;  // read while atEnd is false
};

const std::string kCr = "\r", kLf = "\n", kCrLf = "\r\n";

const std::vector<LineCase> kLineCases = {
    {"CR LF ends each line", "A" + kCrLf + "B" + kCrLf, {"A", "B"}},
    {"last line without a line end", "A" + kCrLf + "B", {"A", "B"}},
    {"empty line before the end", "A" + kCrLf + kCrLf, {"A", ""}},
    {"CR LF CR LF at the end gives one empty line", "A" + kCrLf + "B" + kCrLf + kCrLf, {"A", "B", ""}},
    {"empty file", "", {}},
    {"byte 26 first", "\x1A" "A\r\n", {}},
    {"CR alone ends a line", "A" + kCr + "B" + kCrLf, {"A", "B"}},
    {"CR then CR LF gives an empty line", "A" + kCr + kCrLf + "B", {"A", "", "B"}},
    {"CR-only file", "A\rB\r", {"A", "B"}},
    {"LF alone ends a line", "A" + kLf + "B" + kCrLf, {"A", "B"}},
    {"LF-only file", "A\nB\nC\n", {"A", "B", "C"}},
    {"LF LF gives an empty line", "A\n\nB", {"A", "", "B"}},
    {"every line end in one file", "A\r\nB\nC\rD", {"A", "B", "C", "D"}},
    {"LF then CR is two line ends", "A" + kLf + kCr + "B" + kCrLf, {"A", "", "B"}},
    {"LF then CR LF is two line ends", "A\n\r\nB", {"A", "", "B"}},
    {"LF CR CR is three line ends", "A\n\r\rB", {"A", "", "", "B"}},
    {"a leading LF is an empty line", "\nA\r\n", {"", "A"}},
    {"the LF of CR LF is not text for the next line", "A\r\n\rB", {"A", "", "B"}},
    {"byte 26 inside a line is a byte of it", "A\x1A" "B\r\n", {"A\x1A" "B"}},
    {"byte 26 in a string", "PRINT \"\x1A\"\r\nSUB A\r\n", {"PRINT \"\x1A\"", "SUB A"}},
    {"byte 26 at a line's end", "A\x1A\nB\n", {"A\x1A", "B"}},
    {"byte 26 last in the text, inside a line", "A\x1A", {"A\x1A"}},
    {"byte 26 after a line end ends the text", "A\r\n\x1A" "B\r\n", {"A"}},
    {"byte 26 after an LF ends the text", "A\n\x1A" "B\n", {"A"}},
    {"byte 26 after lines, more lines behind it", "A\r\nB\r\n\x1A" "C\r\nD\r\n", {"A", "B"}},
    {"byte 26 after LF lines, more lines behind it", "A\nB\n\x1A" "C\nD\n", {"A", "B"}},
    {"byte 26 after a CR ends the text", "A\r\x1A\nB", {"A"}},
    {"byte 26 after an empty line ends the text", "A\r\n\r\n\x1A\r\n", {"A", ""}},
    {"byte 26 after a dropped NUL is inside the line", std::string("A\n\0\x1A" "B\n", 6),
     {"A", "\x1A" "B"}},
    {"NUL dropped", std::string("A\0B\r\n", 5), {"AB"}},
    {"NUL before an LF", std::string("A\0\nB", 5), {"A", "B"}},
    {"NUL after an LF", std::string("A\n\0B", 5), {"A", "B"}},
    {"NUL between CR and LF parts them", std::string("A\r\0\nB", 6), {"A", "", "B"}},
    {"NUL between LF and CR", std::string("A\n\0\rB", 5), {"A", "", "B"}},
    {"only NULs give one empty line", std::string("\0\0", 2), {""}},
    {"a run of NULs in a line", "A" + std::string(1000, '\0') + "B\n", {"AB"}},
    {"bytes above 127 unchanged", "\xFE\x80\xFF\r\n", {"\xFE\x80\xFF"}},
    {"300 bytes come back whole", std::string(300, 'x') + kCrLf, {std::string(300, 'x')}},
    {"longest line", std::string(32767, 'y'), {std::string(32767, 'y')}},
    // A UTF-8 byte order mark as the first three bytes is dropped.
    {"a byte order mark first", "\xEF\xBB\xBFSUB A\r\nEND SUB\r\n", {"SUB A", "END SUB"}},
    {"the mark alone", "\xEF\xBB\xBF", {}},
    {"the mark, then byte 26 where the text begins", "\xEF\xBB\xBF\x1A" "A\r\n", {}},
    {"the mark, then NULs alone", std::string("\xEF\xBB\xBF\0\0", 5), {""}},
    {"the mark, then an empty line", "\xEF\xBB\xBF\r\nA", {"", "A"}},
    {"the mark and the longest line", "\xEF\xBB\xBF" + std::string(32767, 'y'),
     {std::string(32767, 'y')}},
    {"a mark further on is kept", "A\n\xEF\xBB\xBF" "B", {"A", "\xEF\xBB\xBF" "B"}},
    {"a second mark is kept", "\xEF\xBB\xBF\xEF\xBB\xBF" "A", {"\xEF\xBB\xBF" "A"}},
    {"the mark's beginning alone is kept", "\xEF\xBB", {"\xEF\xBB"}},
    {"the mark's beginning, then other bytes", "\xEF\xBB" "A\n\xBF", {"\xEF\xBB" "A", "\xBF"}},
    {"a NUL inside the mark: no mark", std::string("\xEF\0\xBB\xBF" "A", 5), {"\xEF\xBB\xBF" "A"}},
};

TEST(LineReader, ReadsLinesByTheLineRules) {
  for (const LineCase& c : kLineCases) {
    // Piece 0: the text whole in memory.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
      for (std::size_t block : {std::size_t{1}, std::size_t{4}, LineReader::kDefaultBlock}) {
        SCOPED_TRACE(std::string(c.what) + ", piece " + std::to_string(piece) + ", block " +
                     std::to_string(block));
        EitherSource source(c.bytes, piece);
        LineReader reader(source.source(), block);
        std::vector<std::string> lines;
        std::string line = "left over";
        while (!reader.atEnd() && lines.size() <= c.lines.size()) {
          reader.readLine(line);
          lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(errorOf(reader), 62);
      }
    }
  }
}

// Taking the plain lines a stretch at a time gives the lines that
// reading them one by one gives, each ending in the text's own line end
// within the stretch, whatever the blocks and whatever lines the caller
// takes: the stretch stops before every line it cannot hold as it is.
TEST(LineReader, StretchesOfPlainLinesHoldTheLinesReadOneByOne) {
  const auto any = [](std::string_view) { return true; };
  const auto withoutB = [](std::string_view line) { return line.find('B') == std::string_view::npos; };
  const auto withoutC = [](std::string_view line) { return line.find('C') == std::string_view::npos; };
  for (const LineCase& c : kLineCases) {
    // Piece 0: the text whole in memory.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      for (std::size_t block : {std::size_t{4}, std::size_t{7}, LineReader::kDefaultBlock}) {
        for (const bool takeAll : {true, false}) {
          SCOPED_TRACE(std::string(c.what) + ", piece " + std::to_string(piece) + ", block " +
                       std::to_string(block) + (takeAll ? "" : ", B refused, lines without C"));
          EitherSource source(c.bytes, piece);
          LineReader reader(source.source(), block);
          std::vector<std::string> lines;
          std::string line;
          while (!reader.atEnd() && lines.size() <= c.lines.size()) {
            std::size_t count = 0;
            const std::string_view stretch = takeAll ? reader.nextPlainLines('\0', any, &count)
                                                     : reader.nextPlainLines('B', withoutC, &count);
            const std::size_t before = lines.size();
            if (stretch.empty()) {
              reader.readLine(line);
              lines.push_back(line);
              continue;
            }
            const std::string lineEnd = reader.lineEnd() == LineEnd::Lf ? "\n" : "\r\n";
            ASSERT_TRUE(stretch.ends_with(lineEnd));
            for (std::size_t at = 0; at < stretch.size();) {
              const std::size_t stop = stretch.find(lineEnd, at);
              lines.emplace_back(stretch.substr(at, stop - at));
              EXPECT_TRUE(takeAll || (withoutB(lines.back()) && withoutC(lines.back())));
              at = stop + lineEnd.size();
            }
            EXPECT_EQ(count, lines.size() - before);
          }
          EXPECT_EQ(lines, c.lines);
        }
      }
    }
  }
}

TEST(LineReader, ByteTwentySixStaysUnreadForEver) {
  // A "B" follows byte 26, so going on past it would yield a line.
  PieceSource source("A\n\x1A" "B", 1);
  LineReader reader(source, 2);
  std::string line;
  reader.readLine(line);
  EXPECT_EQ(line, "A");
  // Asking and failing must not move the reader on, hence the repeats.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(errorOf(reader), 62);
  }
}

TEST(LineReader, LineLongerThanTheLimitIsError5) {
  // One byte over the longest allowed line of 32,767, with and without a line end, so the limit
  // counts text bytes and not the end.
  for (std::string bytes : {std::string(32768, 'z'), std::string(32768, 'z') + "\r\n",
                            std::string(32768, 'z') + "\n"}) {
    PieceSource source(bytes, 1000);
    // The line is spread over many pieces and several blocks, so its length has to be added up
    // across them.
    LineReader reader(source, 4096);
    EXPECT_EQ(errorOf(reader), 5);
  }
  // Dropped NULs do not count towards the limit.
  std::string padded = std::string(32767, 'n') + std::string(10, '\0') + "\r\n";
  // The line takes 32,777 bytes before its CR LF, yet only 32,767 remain once the ten NULs are
  // dropped.
  PieceSource source(padded, 1 << 20);
  LineReader reader(source);
  std::string line;
  reader.readLine(line);
  EXPECT_EQ(line.size(), 32767u);
}

// LF is reported only when LF alone ends the first line. CR LF is the answer in the other cases,
// including a lone CR or no line end. Later lines do not count: "A", LF, "B", CR LF still gives
// LF.
TEST(LineReader, TellsTheLineEndOfItsFirstLine) {
  const struct {
    const char* what;
    std::string bytes;
    LineEnd lineEnd;
  } cases[] = {
      {"CR LF", "A\r\nB\n", LineEnd::CrLf},
      {"LF alone", "A\nB\r\n", LineEnd::Lf},
      {"CR alone", "A\rB\n", LineEnd::CrLf},
      {"no line end at all", "AB", LineEnd::CrLf},
      {"empty file", "", LineEnd::CrLf},
      {"a CR parted from its LF by a NUL", std::string("A\r\0\n", 4), LineEnd::CrLf},
      {"NULs before the LF", std::string("\0\0\nA", 4), LineEnd::Lf},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", piece " + std::to_string(piece));
      PieceSource source(c.bytes, piece);
      // Single-byte pieces go with a block of two bytes, so the first line end is also met at the
      // edge of a block.
      LineReader reader(source, piece == 1 ? 2 : LineReader::kDefaultBlock);
      std::string line;
      while (!reader.atEnd()) reader.readLine(line);
      EXPECT_EQ(reader.lineEnd(), c.lineEnd);
    }
  }
}

TEST(LineReader, FindsTheFirstLineByteAtEveryOffset) {
  // The search goes sixteen bytes at a time; each byte that matters must
  // be found wherever it falls, behind bytes that only look like one.
  // The byte looked for besides them likewise, and only when asked for.
  for (char wanted : {'\r', '\n', '\0', ':'}) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string bytes(48, 'x');
      for (std::size_t i = 0; i < at; i += 3) bytes[i] = '\t';
      bytes[at] = wanted;
      const char* const end = bytes.data() + bytes.size();
      EXPECT_EQ(LineReader::findLineByteOr(':', bytes.data(), end), bytes.data() + at)
          << static_cast<int>(wanted) << " at " << at;
      EXPECT_EQ(LineReader::findLineByte(bytes.data(), end), wanted == ':' ? end : bytes.data() + at)
          << static_cast<int>(wanted) << " at " << at;
    }
  }
  std::string none(40, '\t');
  none[17] = '\x1A';  // byte 26 inside a line matters not
  EXPECT_EQ(LineReader::findLineByte(none.data(), none.data() + none.size()),
            none.data() + none.size());
}

// The line rules read a byte at a time, as plainly as they are said: the
// yardstick for the reader, whose NULs go a block at a time.
std::vector<std::string> linesReadByteByByte(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] != '\x1A') {
    std::string line;
    while (at < bytes.size()) {
      const char c = bytes[at++];
      if (c == '\0') continue;
      if (c == '\n') break;
      if (c == '\r') {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
      line += c;
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(LineReader, DropsNulsAsTheByteByByteRulesDo) {
  // Texts of NULs, line ends, byte 26 and a letter in every mix, read in
  // blocks of every kind of size (the sixteen-byte steps included): the
  // lines must be those of the plain rules, a NUL after a CR or where a
  // line begins included.
  const char alphabet[] = {'\0', '\0', '\0', '\r', '\n', '\x1A', 'A', 'B'};
  std::uint32_t seed = 2027;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const std::size_t size = 1 + (seed >> 8) % 90;
    for (std::size_t i = 0; i < size; ++i) {
      seed = seed * 1664525u + 1013904223u;
      bytes += alphabet[(seed >> 24) % sizeof alphabet];
    }
    // Most texts begin with a letter, so that a byte 26 first does not
    // end most of them at once.
    if (round % 4 != 0) bytes.insert(0, "A");
    // A third of them with a NUL after every byte as well (before it,
    // for some), as UTF-16 saves a text.
    if (round % 3 != 0) {
      std::string wide = round % 3 == 2 ? std::string(1, '\0') : std::string();
      for (char c : bytes) wide += {c, '\0'};
      bytes = wide;
    }
    const std::vector<std::string> expected = linesReadByteByByte(bytes);
    for (std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{17}, LineReader::kDefaultBlock}) {
      for (std::size_t piece : {std::size_t{0}, std::size_t{1} << 20}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", block " + std::to_string(block) +
                     (piece == 0 ? ", whole in memory" : ""));
        EitherSource source(bytes, piece);
        LineReader reader(source.source(), block);
        std::vector<std::string> lines;
        std::string line;
        while (!reader.atEnd() && lines.size() <= expected.size()) {
          reader.readLine(line);
          lines.push_back(line);
        }
        ASSERT_EQ(lines, expected);
      }
    }
  }
}

TEST(LineReader, ATextInMemoryIsReadWhereItStandsAWindowAtATime) {
  // Every usual line is a view into the text itself, and stays valid
  // while the reader lives: the window after it changes nothing before.
  std::string text;
  for (int i = 0; i < 100; ++i) text += "LINE " + std::to_string(i) + "\r\n";
  WholeSource source(text);
  const char* const begin = source.wholeText().data();
  LineReader reader(source, 64);
  std::vector<std::string_view> views;
  std::string spill;
  while (!reader.atEnd()) {
    const std::string_view line = reader.nextLine(spill);
    if (line.data() != spill.data()) {
      EXPECT_EQ(reader.bytesInBlock(line, LineEnd::CrLf), line.size() + 2);
      views.push_back(line);
    }
  }
  ASSERT_GT(views.size(), 80u);  // a line across two windows is gathered
  for (std::string_view view : views) {
    EXPECT_TRUE(view.data() >= begin && view.data() < begin + text.size());
    EXPECT_EQ(view.substr(0, 5), "LINE ");
  }
  // One look before each window and one at the end.
  EXPECT_EQ(source.windows(), static_cast<int>((text.size() + 63) / 64) + 1);
}

TEST(LineReader, DropsEveryNulOfATextSavedAsUtf16) {
  // A NUL after every byte: the block loses them all, lines and their
  // line ends as in the plain text, but for the last, which stands where
  // a line would begin and so makes one more (empty) line.
  const std::string plain = "SUB Demo\nPRINT 1\nEND SUB\n";
  std::string wide;
  for (char c : plain) wide += {c, '\0'};
  const std::size_t size = LineReader::dropNuls(wide.data(), wide.size(), '\n');
  EXPECT_EQ(wide.substr(0, size), plain + std::string(1, '\0'));
}

}  // namespace
}  // namespace kestrin
