#include "files/line_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "files/line_reader.h"
#include "support/piece_source.h"

namespace kestrin {
namespace {

using testing::PieceSource;

// A disk that keeps what is written to it and counts the writes; the
// write numbered `failAt` (from 1) fails with ENOSPC.
class RecordingDisk : public Disk {
 public:
  std::string file;
  int writes = 0;
  int failAt = 0;

  ssize_t write(int, const char* from, std::size_t count) override {
    if (++writes == failAt) {
      errno = ENOSPC;
      return -1;
    }
    file.append(from, count);
    return static_cast<ssize_t>(count);
  }
  ssize_t writev(int fd, const struct iovec* pieces, int count) override {
    // One write of all the pieces, as the system's writev.
    std::string joined;
    for (int i = 0; i < count; ++i) joined.append(static_cast<const char*>(pieces[i].iov_base), pieces[i].iov_len);
    return write(fd, joined.data(), joined.size());
  }
  int openAt(int, const std::string&, int, mode_t) override { return -1; }
  ssize_t read(int, char*, std::size_t) override { return -1; }
  ssize_t pread(int, char*, std::size_t, off_t) override { return -1; }
  int close(int) override { return 0; }
  int fstat(int, struct stat&) override { return -1; }
  int statAt(int, const std::string&, struct stat&, bool) override { return -1; }
  int ftruncate(int, off_t) override { return -1; }
  int mayWriteAt(int, const std::string&) override { return -1; }
  int openDirectoryAt(int, const std::string&) override { return -1; }
  ssize_t readEntries(int, DirectoryBlock&) override { return -1; }
  int makeDirectories(const std::string&) override { return -1; }
  int flock(int, int) override { return -1; }
  ssize_t fgetxattr(int, const char*, char*, std::size_t) override { return -1; }
  int fsetxattr(int, const char*, const char*, std::size_t) override { return -1; }
  std::string canonicalPath(int, const std::string&) override { return {}; }
};

// Copies every line of `source` read in blocks of `block` bytes, as an
// extraction copies a body: straight from the block where it can be,
// else written; a header before and a footer after, as a routine file's.
std::string copied(const std::string& source, std::size_t block, LineEnd end, RecordingDisk& disk) {
  PieceSource bytes(source, 1 << 20);
  LineReader reader(bytes, block);
  LineWriter writer(disk, 1, end);
  writer.writeLine("'> header <");
  std::string spill;
  while (!reader.atEnd()) {
    const std::string_view line = reader.nextLine(spill);
    if (const std::size_t inBlock = reader.bytesInBlock(line, end))
      writer.writeFromBlock(reader, line.data(), inBlock);
    else
      writer.writeLine(line);
  }
  writer.writeLine("'> footer <");
  writer.store();
  return disk.file;
}

TEST(LineWriter, LinesFromTheReadersBlockComeOutInOrder) {
  // Lines that stand in the block as they are written go from there;
  // the others (another line end, a NUL, a line across two blocks) are
  // written: the file is the same either way, whatever the block size.
  // Lines taken from the block and lines written in turn, many times in
  // one block, make more pieces than one writev takes.
  std::string turns, turnsFile = "'> header <\r\n";
  for (int i = 0; i < 40; ++i) {
    turns += "A" + std::to_string(i) + "\nB\r\n";
    turnsFile += "A" + std::to_string(i) + "\r\nB\r\n";
  }
  turnsFile += "'> footer <\r\n";
  const struct {
    const char* what;
    std::string source;
    LineEnd end;
    std::string file;
  } cases[] = {
      {"CR LF lines", "A\r\nBB\r\nC\r\n", LineEnd::CrLf, "'> header <\r\nA\r\nBB\r\nC\r\n'> footer <\r\n"},
      {"LF lines", "A\nBB\nC\n", LineEnd::Lf, "'> header <\nA\nBB\nC\n'> footer <\n"},
      {"every line end, written as CR LF", "A\nB\rC\r\nD\r\nE", LineEnd::CrLf,
       "'> header <\r\nA\r\nB\r\nC\r\nD\r\nE\r\n'> footer <\r\n"},
      {"CR LF lines written with LF", "A\r\nB\r\n", LineEnd::Lf, "'> header <\nA\nB\n'> footer <\n"},
      {"a dropped NUL", std::string("A\r\nB\0B\r\nC\r\n", 10), LineEnd::CrLf,
       "'> header <\r\nA\r\nBB\r\nC\r\n'> footer <\r\n"},
      {"LF and CR LF lines in turn, written as CR LF", turns, LineEnd::CrLf, turnsFile},
  };
  for (const auto& c : cases) {
    for (std::size_t block : {std::size_t{3}, std::size_t{7}, LineReader::kDefaultBlock}) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(block));
      RecordingDisk disk;
      EXPECT_EQ(copied(c.source, block, c.end, disk), c.file);
    }
  }
}

TEST(LineWriter, ARoutineInOneBlockIsOneWrite) {
  // Header, body and footer: one writev, the body from the reader's
  // block; a body across blocks one more for each block it leaves.
  std::string body;
  for (int i = 0; i < 1000; ++i) body += "  PRINT " + std::to_string(i) + "\r\n";
  RecordingDisk one;
  copied(body, LineReader::kDefaultBlock, LineEnd::CrLf, one);
  EXPECT_EQ(one.writes, 1);
  RecordingDisk blocks;
  const std::string file = copied(body, body.size() / 4 + 1, LineEnd::CrLf, blocks);
  EXPECT_EQ(file, "'> header <\r\n" + body + "'> footer <\r\n");
  EXPECT_LE(blocks.writes, 5);
}

// The next line of `reader` to `writer`, from the block where it can be.
void copyNextLine(LineReader& reader, LineWriter& writer, std::string& spill) {
  const std::string_view line = reader.nextLine(spill);
  if (const std::size_t inBlock = reader.bytesInBlock(line, LineEnd::CrLf))
    writer.writeFromBlock(reader, line.data(), inBlock);
  else
    writer.writeLine(line);
}

TEST(LineWriter, AFailedWriteWhenTheBlockEndsIsToldByTheNextWrite) {
  // The reader fills its block anew in the middle of a line; the write
  // that fails then cannot be thrown there, so the writer's next use
  // throws it (error 61), and the failure is kept.
  const std::string source = "A\r\nB\r\nC\r\nD\r\n";
  PieceSource bytes(source, 1 << 20);
  LineReader reader(bytes, 6);
  RecordingDisk disk;
  disk.failAt = 1;
  LineWriter writer(disk, 1, LineEnd::CrLf);
  std::string spill;
  copyNextLine(reader, writer, spill);  // A
  copyNextLine(reader, writer, spill);  // B, from the block
  EXPECT_EQ(reader.nextLine(spill), "C");  // the block filled anew: the write fails
  try {
    writer.writeLine("C");
    FAIL() << "no error";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.errorNumber(), 61);
    EXPECT_EQ(e.systemError(), ENOSPC);
  }
  EXPECT_EQ(writer.failure(), ENOSPC);
  writer.writeLine("D");
  writer.store();
  EXPECT_EQ(disk.file, "D\r\n") << "what failed is dropped, what follows is stored";
}

TEST(LineWriter, AReaderThatGoesFirstHandsOverItsLines) {
  // The end of the program closes the source before the routine file:
  // the lines that stood in its block are written as it goes.
  const std::string source = "A\r\nB\r\nC\r\n";
  RecordingDisk disk;
  LineWriter writer(disk, 1, LineEnd::CrLf);
  {
    PieceSource bytes(source, 1 << 20);
    LineReader reader(bytes);
    std::string spill;
    copyNextLine(reader, writer, spill);
    copyNextLine(reader, writer, spill);
  }
  EXPECT_EQ(disk.file, "A\r\nB\r\n");
  writer.writeLine("C");
  writer.store();
  EXPECT_EQ(disk.file, "A\r\nB\r\nC\r\n");
}

}  // namespace
}  // namespace kestrin
