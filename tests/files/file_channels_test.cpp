#include "files/file_channels.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <functional>
#include <string>
#include <vector>

#include "basic/basic_error.h"
#include "support/error_of.h"
#include "support/fake_hooks.h"
#include "support/faulty_disk.h"
#include "support/hang_deadline.h"
#include "support/resource_limit.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using testing::FakeHooks;
using testing::errorOf;
using testing::ScratchDir;

class FileChannelsTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  FakeHooks hooks;
  FileChannels files{hooks};
};

// The next line of a channel.
std::string nextLine(FileChannels& files, std::int16_t channel) {
  std::string line;
  // readLine fills the caller's string. At the end of the text it raises 62, so the helper is also
  // used to provoke errors.
  files.readLine(channel, line);
  return line;
}

// One failing sequence. The set-up and the failing call share one function, so an error raised
// early in the set-up would be compared with the expected number too.
struct ErrorCase {
  const char* what;
  std::function<void(ScratchDir&, FileChannels&)> run;  // set up, then the failing call
  int error;
};

const std::vector<ErrorCase> kErrorCases = {
    {"input on channel 0", [](auto& d, auto& f) { d.write("a.bas", "x"); f.openForInput("a.bas", 0); }, 52},
    {"input on channel 256", [](auto& d, auto& f) { d.write("a.bas", "x"); f.openForInput("a.bas", 256); }, 52},
    {"output on channel -1", [](auto&, auto& f) { f.openForOutput("a.bas", -1); }, 52},
    {"input of an empty name", [](auto&, auto& f) { f.openForInput("", 1); }, 52},
    {"output of an empty name", [](auto&, auto& f) { f.openForOutput("", 1); }, 52},
    {"input on an open channel",
     [](auto& d, auto& f) { d.write("a.bas", "x"); f.openForInput("a.bas", 3); f.openForInput("a.bas", 3); }, 55},
    {"output on an open channel",
     [](auto& d, auto& f) { d.write("a.bas", "x"); f.openForInput("a.bas", 1); f.openForOutput("b.bas", 1); }, 55},
    {"input of a missing file", [](auto&, auto& f) { f.openForInput("none.bas", 1); }, 53},
    {"input of a directory", [](auto&, auto& f) { mkdir("sub", 0755); f.openForInput("SUB", 1); }, 75},
    {"output onto a directory", [](auto&, auto& f) { mkdir("sub", 0755); f.openForOutput("sub", 1); }, 75},
    {"output onto a file open for input elsewhere",
     [](auto& d, auto& f) { d.write("Demo.BAS", "x"); f.openForInput("demo.bas", 1); f.openForOutput("DEMO.bas", 2); }, 55},
    {"output onto a file open for output elsewhere",
     [](auto&, auto& f) { f.openForOutput("r.bas", 1); f.openForOutput("R.BAS", 2); }, 55},
    {"reading past the end",
     [](auto& d, auto& f) { d.write("a.bas", "A\r\n"); f.openForInput("a.bas", 1); nextLine(f, 1); nextLine(f, 1); }, 62},
    {"reading an empty file", [](auto& d, auto& f) { d.write("a.bas", ""); f.openForInput("a.bas", 1); nextLine(f, 1); }, 62},
    {"reading a line past 32,767 bytes",
     [](auto& d, auto& f) { d.write("a.bas", std::string(40000, 'x')); f.openForInput("a.bas", 1); nextLine(f, 1); }, 5},
    {"reading a channel not open", [](auto&, auto& f) { nextLine(f, 4); }, 52},
    {"end test of a channel not open", [](auto&, auto& f) { f.atEnd(0); }, 52},
    {"reading an output channel", [](auto&, auto& f) { f.openForOutput("o.txt", 1); nextLine(f, 1); }, 54},
    {"end test of an output channel", [](auto&, auto& f) { f.openForOutput("o.txt", 1); f.atEnd(1); }, 54},
    {"writing channel 0", [](auto&, auto& f) { f.writeLine(0, "A"); }, 52},
    {"writing a closed channel",
     [](auto&, auto& f) { f.openForOutput("o.txt", 1); f.closeChannel(1); f.writeLine(1, "A"); }, 52},
    {"reading a closed channel",
     [](auto& d, auto& f) { d.write("a.bas", "A\r\nB\r\n"); f.openForInput("a.bas", 1); f.closeChannel(1); nextLine(f, 1); }, 52},
    {"reading a channel closed and opened again for output",
     [](auto& d, auto& f) { d.write("a.bas", "A\r\n"); f.openForInput("a.bas", 1); f.closeChannel(1); f.openForOutput("o.txt", 1); f.atEnd(1); }, 54},
    {"writing an input channel",
     [](auto& d, auto& f) { d.write("a.bas", "x"); f.openForInput("a.bas", 1); f.writeLine(1, "A"); }, 54},
    {"storing onto a full disk", [](auto&, auto& f) {
       f.openForOutput("full.txt", 1);
       f.writeLine(1, "A");
       testing::FullDisk full;
       f.closeChannel(1);
     }, 61},
    {"writing into a symbolic link", [](auto& d, auto& f) {
       d.write("target.txt", "kept");
       symlink("target.txt", "link.txt");
       f.openForOutput("link.txt", 1);
     }, 75},
    {"writing into a dangling symbolic link", [](auto&, auto& f) {
       symlink("nowhere.txt", "link.txt");
       f.openForOutput("link.txt", 1);
     }, 75},
    {"writing into a named pipe that no one reads", [](auto&, auto& f) {
       mkfifo("pipe.txt", 0644);
       f.openForOutput("pipe.txt", 1);
     }, 75},
    {"writing into a device", [](auto&, auto& f) {
       symlink("/dev/null", "null.txt");
       f.openForOutput("null.txt", 1);
     }, 75},
    {"length of a directory", [](auto&, auto& f) { mkdir("sub", 0755); f.sources().lengthOf("sub"); }, 75},
};

TEST_F(FileChannelsTest, EachFailureRaisesItsErrorNumber) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.what);
    ScratchDir own;  // a fresh directory per case
    FakeHooks hooks;
    FileChannels channels(hooks);
    EXPECT_EQ(errorOf([&] { c.run(own, channels); }), c.error);
    channels.closeAll();
  }
}

TEST_F(FileChannelsTest, RefusedNamesAreError64ForEveryOperation) {
  const std::vector<std::string> refused = {
      "a+b.bas", "a,b.bas", "a;b.bas", "a<b", "a=b", "a>b", "[a].bas", "a|b", "a\"b",
      "c:demo.bas", "demo.bas:", std::string("a\0b", 3), "a\tb", "\x1F.bas",
      "sub/x.bas", "../x.bas", "/etc/passwd", "./a.bas"};
  dir.write("a.bas", "x");
  mkdir("sub", 0755);
  dir.write("sub/x.bas", "x");
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(errorOf([&] { files.openForInput(name, 1); }), 64);
    EXPECT_EQ(errorOf([&] { files.openForOutput(name, 1); }), 64);
    EXPECT_EQ(errorOf([&] { files.sources().lengthOf(name); }), 64);
  }
  EXPECT_EQ(files.freeChannel(), 1);  // a refused open leaves the number free
  EXPECT_EQ(dir.read("sub/x.bas"), "x");
}

TEST_F(FileChannelsTest, FreeChannelIsTheLowestNumberNotOpen) {
  dir.write("a.bas", "x");
  EXPECT_EQ(files.freeChannel(), 1);
  EXPECT_EQ(files.freeChannel(), 1);  // asking opens nothing
  files.openForInput("a.bas", 1);
  EXPECT_EQ(files.freeChannel(), 2);
  files.openForInput("a.bas", 2);
  files.closeChannel(1);
  // Channel 2 is still open, but the answer is the gap at 1 and not 3, the number after the
  // highest.
  EXPECT_EQ(files.freeChannel(), 1);
  files.closeChannel(2);
}

TEST_F(FileChannelsTest, FreeChannelWithEveryNumberOpenIsError67) {
  // Each channel gets a file of its own, f1 to f255, because a second output to the same file
  // would raise 55.
  for (std::int16_t n = 1; n <= 255; ++n) files.openForOutput("f" + std::to_string(n), n);
  EXPECT_EQ(errorOf([&] { files.freeChannel(); }), 67);
  // With all the others open, 200 is the only number that can be given.
  files.closeChannel(200);
  EXPECT_EQ(files.freeChannel(), 200);
  files.closeAll();
}

TEST_F(FileChannelsTest, WrittenLinesEndInCrLfAndReplaceTheOldContents) {
  // The old contents are far longer than the new ones, so bytes left from them would show at the
  // end.
  dir.write("out.bas", std::string(1000, 'o'));
  files.openForOutput("out.bas", 1);
  files.writeLine(1, "A");
  files.writeLine(1, "A");
  files.writeLine(1, "");
  // Four bytes that a text routine might alter: 26, FE, NUL and LF. They must pass unchanged and
  // still get their own CR LF.
  files.writeLine(1, std::string("\x1A\xFE\0\n", 4));
  files.closeChannel(1);
  // 14 bytes: 3 for each "A", 2 for the empty line, and 4 plus 2 for the last one.
  EXPECT_EQ(dir.read("out.bas"), std::string("A\r\nA\r\n\r\n\x1A\xFE\0\n\r\n", 14));
}

TEST_F(FileChannelsTest, LinesLongerThanTheWriteBlockPassWhole) {
  // 716,800 bytes in one line. The short lines around it show that bytes already held go out
  // before it and that writing goes on normally after it.
  std::string big(700 * 1024, 'b');
  files.openForOutput("big.txt", 1);
  files.writeLine(1, "first");
  files.writeLine(1, big);
  files.writeLine(1, "last");
  files.closeChannel(1);
  EXPECT_EQ(dir.read("big.txt"), "first\r\n" + big + "\r\nlast\r\n");
}

TEST_F(FileChannelsTest, WhatIsWrittenReadsBackLineForLine) {
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) lines.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
  files.openForOutput("round.bas", 1);
  for (const auto& line : lines) files.writeLine(1, line);
  files.closeChannel(1);
  files.openForInput("round.bas", 1);
  std::vector<std::string> back;
  std::string line;
  // The file ends in CR LF, and atEnd must then be true at once, or an extra empty line would be
  // read.
  while (!files.atEnd(1)) {
    files.readLine(1, line);
    back.push_back(line);
  }
  files.closeChannel(1);
  EXPECT_EQ(back, lines);
}

TEST_F(FileChannelsTest, ClosingANumberNotOpenDoesNothing) {
  // Closing accepts even numbers outside 1 to 255, where opening, reading and writing raise 52.
  for (std::int16_t n : {0, 1, 255, 256, -3}) files.closeChannel(n);
  files.openForOutput("o.txt", 1);
  files.closeChannel(2);
  files.writeLine(1, "still open");
  files.closeChannel(1);
  EXPECT_EQ(dir.read("o.txt"), "still open\r\n");
}

TEST_F(FileChannelsTest, FailedStoreStillClosesTheChannel) {
  files.openForOutput("full.txt", 1);
  files.writeLine(1, "A");
  {
    testing::FullDisk full;
    // The store fails inside the close, and the error reaches the caller.
    EXPECT_EQ(errorOf([&] { files.closeChannel(1); }), 61);
  }
  // The number is free in spite of the error, so the next close finds nothing open and raises
  // nothing.
  EXPECT_EQ(files.freeChannel(), 1);
  EXPECT_EQ(errorOf([&] { files.closeChannel(1); }), 0);
  // The file is kept as the one not stored in full, for the end to name.
  EXPECT_EQ(files.failedEndStore(), 61);
  EXPECT_EQ(files.failedEndStoreName(), "full.txt");
  // EFBIG is the system's own reason, kept beside the BASIC error number 61.
  EXPECT_EQ(files.failedEndStoreReason(), EFBIG);
}

TEST_F(FileChannelsTest, RefusedOutputLeavesTheOtherChannelsFileUntouched) {
  dir.write("SRC.BAS", "keep\r\n");
  files.openForInput("src.bas", 1);
  // Opening for output empties a file, so the clash must be found before that happens; the checks
  // below show the contents intact and channel 1 still readable.
  EXPECT_EQ(errorOf([&] { files.openForOutput("src.bas", 2); }), 55);
  EXPECT_EQ(dir.read("SRC.BAS"), "keep\r\n");
  EXPECT_EQ(nextLine(files, 1), "keep");
  EXPECT_EQ(files.freeChannel(), 2);
  files.closeChannel(1);
}

TEST_F(FileChannelsTest, NamesMatchWithoutRegardToCase) {
  dir.write("DEMO.BAS", "upper\r\n");
  files.openForInput("demo.bas", 1);
  EXPECT_EQ(nextLine(files, 1), "upper");
  files.closeChannel(1);
  EXPECT_EQ(files.sources().lengthOf("Demo.Bas"), 7);

  // Output to an existing file of another case writes into that file.
  files.openForOutput("demo.bas", 1);
  files.writeLine(1, "new");
  files.closeChannel(1);
  EXPECT_EQ(dir.read("DEMO.BAS"), "new\r\n");
  EXPECT_FALSE(dir.exists("demo.bas"));

  // A new file is made under the name as given.
  files.openForOutput("MixedCase.Txt", 1);
  files.closeChannel(1);
  EXPECT_TRUE(dir.exists("MixedCase.Txt"));
}

TEST_F(FileChannelsTest, ExactNameFirstElseTheFirstMatchInByteOrder) {
  dir.write("demo.bas", "exact");
  dir.write("DEMO.BAS", "upper");
  dir.write("Demo.bas", "mixed");
  // Opens, reads and closes on channel 1, so the contents tell which of the three files was
  // chosen.
  auto firstLine = [&](const std::string& name) {
    files.openForInput(name, 1);
    std::string line = nextLine(files, 1);
    files.closeChannel(1);
    return line;
  };
  // Both names exist exactly as asked, so byte order plays no part, although DEMO.BAS sorts before
  // them.
  EXPECT_EQ(firstLine("demo.bas"), "exact");
  EXPECT_EQ(firstLine("Demo.bas"), "mixed");
  EXPECT_EQ(firstLine("demo.BAS"), "upper");  // "DEMO.BAS" < "Demo.bas" < "demo.bas"
}

TEST_F(FileChannelsTest, ChannelsKnowTheFileNotTheSpelling) {
  dir.write("real.bas", "x");
  // A hard link gives one file two names that differ in more than case, so comparing names could
  // not find the clash.
  ASSERT_EQ(link("real.bas", "other.bas"), 0);
  files.openForInput("REAL.BAS", 1);
  EXPECT_EQ(errorOf([&] { files.openForOutput("other.bas", 2); }), 55);
  files.closeChannel(1);
}

TEST_F(FileChannelsTest, FileLengthLooksWithoutTouching) {
  EXPECT_EQ(files.sources().lengthOf("missing.bas"), std::nullopt);
  EXPECT_FALSE(dir.exists("missing.bas"));
  EXPECT_EQ(files.sources().lengthOf(""), std::nullopt);

  dir.write("empty.bas", "");
  EXPECT_EQ(files.sources().lengthOf("empty.bas"), 0);
  EXPECT_TRUE(dir.exists("empty.bas"));

  dir.write("ro.bas", "12345");
  ASSERT_EQ(chmod("ro.bas", 0444), 0);
  EXPECT_EQ(files.sources().lengthOf("ro.bas"), 5);
  EXPECT_EQ(dir.read("ro.bas"), "12345");

  ASSERT_EQ(symlink("nowhere.bas", "dangling.bas"), 0);
  EXPECT_EQ(files.sources().lengthOf("dangling.bas"), std::nullopt);
}

TEST_F(FileChannelsTest, ReadOnlyFileRefusesOutput) {
  if (geteuid() == 0) GTEST_SKIP() << "as root (run as nobody): root may write any file";
  dir.write("ro.bas", "keep");
  ASSERT_EQ(chmod("ro.bas", 0444), 0);
  EXPECT_EQ(errorOf([&] { files.openForOutput("ro.bas", 1); }), 75);
  EXPECT_EQ(dir.read("ro.bas"), "keep");
}

TEST_F(FileChannelsTest, ReadOnlyFileCanBeRead) {
  dir.write("ro.bas", "line\r\n");
  // Input must not ask for write access, or this open would fail.
  ASSERT_EQ(chmod("ro.bas", 0444), 0);
  files.openForInput("ro.bas", 1);
  EXPECT_EQ(nextLine(files, 1), "line");
  EXPECT_TRUE(files.atEnd(1));
  files.closeChannel(1);
}

// Bytes read again where they stand: the channel's own reading goes on
// where it was, the end of the file gives fewer, and a read that fails
// is error 57, never taken for the end.
TEST_F(FileChannelsTest, BytesAreReadAgainAtAnOffsetWithoutMovingTheReading) {
  dir.write("a.bas", std::string("ab\0cdef", 7));
  files.openForInput("a.bas", 1);
  char block[8] = {};
  ASSERT_EQ(files.readBytes(1, block, 2), 2u);
  ASSERT_EQ(files.readBytesAt(1, block, 4, 1), 4u);
  EXPECT_EQ(std::string(block, 4), std::string("b\0cd", 4));
  EXPECT_EQ(files.readBytesAt(1, block, 8, 5), 2u);
  EXPECT_EQ(std::string(block, 2), "ef");
  EXPECT_EQ(files.readBytes(1, block, 8), 5u);
  EXPECT_EQ(std::string(block, 5), std::string("\0cdef", 5));
  files.closeChannel(1);

  testing::FaultyDisk disk;
  FileChannels faulty(hooks, disk);
  faulty.openForInput("a.bas", 1);
  disk.failOnce(testing::DiskCall::Read, "a.bas", EIO);
  EXPECT_EQ(errorOf([&] { faulty.readBytesAt(1, block, 4, 0); }), 57);
  faulty.closeAll();
}

// A name that leads to something other than a regular file, as when a
// pipe or a device takes the place of a source after it was checked: the
// open never waits for a writer and is refused.
TEST_F(FileChannelsTest, OnlyARegularFileIsOpenedForInput) {
  ASSERT_EQ(mkfifo("pipe.bas", 0644), 0);
  ASSERT_EQ(symlink("pipe.bas", "topipe.bas"), 0);
  ASSERT_EQ(symlink("/dev/null", "null.bas"), 0);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(symlink("sub", "tosub.bas"), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "sock.bas");
  // Binding is what creates sock.bas in the current directory, where the lookup then finds it.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Pipes, sockets and devices give 53, also through a link. The link to a directory gives 75, as
  // the directory itself does.
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"PIPE.BAS", 53}, {"topipe.bas", 53}, {"null.bas", 53},
      {"sock.bas", 53}, {"tosub.bas", 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The open runs on another thread so that one that blocks can be timed and reported instead of
    // hanging the whole test.
    auto opened = std::async(std::launch::async, [&] {
      return errorOf([&] { files.openForInput(c.name, 1); });
    });
    if (opened.wait_for(testing::kHangDeadline) != std::future_status::ready) {
      // It waits for a writer: be one, so that the test can go on.
      close(open("pipe.bas", O_WRONLY | O_NONBLOCK));
      // The thread still uses files and c, so it must have finished before the loop goes on.
      opened.wait();
      // The released open may have succeeded; closing frees channel 1 for the next case.
      files.closeAll();
      ADD_FAILURE() << "the open waited";
      continue;
    }
    EXPECT_EQ(opened.get(), c.error);
    EXPECT_EQ(files.freeChannel(), 1);  // the failed open left the number free
  }
  close(sock);
  // A regular file reads as before, and so does one reached by a link.
  dir.write("real.bas", "A\r\nB");
  // Links are followed for input as long as they end at a regular file, while output through a
  // link is refused with 75.
  ASSERT_EQ(symlink("real.bas", "toreal.bas"), 0);
  files.openForInput("toreal.bas", 1);
  EXPECT_EQ(nextLine(files, 1), "A");
  EXPECT_EQ(nextLine(files, 1), "B");
  EXPECT_TRUE(files.atEnd(1));
  files.closeChannel(1);
}

TEST_F(FileChannelsTest, EndOfProgramStoresEveryOpenChannel) {
  files.openForOutput("one.txt", 1);
  files.writeLine(1, "1");
  files.openForOutput("two.txt", 7);
  files.writeLine(7, "2");
  EXPECT_THROW(hooks.endProgram(0), ProgramEnd);
  EXPECT_EQ(dir.read("one.txt"), "1\r\n");
  EXPECT_EQ(dir.read("two.txt"), "2\r\n");
  EXPECT_EQ(files.freeChannel(), 1);
  EXPECT_EQ(files.failedEndStore(), 0);
  EXPECT_EQ(files.failedEndStoreName(), "");
  // Still open at the end: written only in part, as far as anyone knows.
  EXPECT_EQ(files.unfinishedAtEnd(), (std::vector<std::string>{"one.txt", "two.txt"}));
}

TEST_F(FileChannelsTest, EndOfProgramFindsNothingUnfinishedWhenAllWasClosed) {
  dir.write("one.txt", "1\r\n");
  files.openForInput("one.txt", 1);
  files.openForOutput("two.txt", 2);
  files.writeLine(2, "2");
  files.closeChannel(2);
  files.openForInput("two.txt", 3);  // open for input only: nothing unfinished
  EXPECT_THROW(hooks.endProgram(0), ProgramEnd);
  EXPECT_TRUE(files.unfinishedAtEnd().empty());
}

TEST_F(FileChannelsTest, EndOfProgramKeepsAFailedStoreAndStoresTheRest) {
  files.openForOutput("full.txt", 1);
  files.writeLine(1, "lost" + std::string(100, 'x'));
  files.openForOutput("kept.txt", 2);
  files.writeLine(2, "kept");
  {
    // Room for the six bytes of the second channel, not for the first's.
    testing::FullDisk full(6);
    EXPECT_THROW(hooks.endProgram(0), ProgramEnd);
  }
  EXPECT_EQ(dir.read("kept.txt"), "kept\r\n");
  EXPECT_EQ(files.failedEndStore(), 61);
  EXPECT_EQ(files.failedEndStoreName(), "full.txt");
  EXPECT_EQ(files.failedEndStoreReason(), EFBIG);  // the full disk's own reason
}

TEST_F(FileChannelsTest, AnEndSignalEndsALineOfNulBytesLongAsItIs) {
  // NUL bytes are dropped and never make a line too long: a line of them
  // goes on as long as the file does, and a pending end signal must end
  // the read all the same.
  dir.write("nuls.bas", std::string(4 * 1024 * 1024, '\0') + "x\r\n");
  files.openForInput("nuls.bas", 1);
  std::string line;
  EXPECT_EQ(nextLine(files, 1), "x");  // the NULs dropped, without a signal
  files.closeChannel(1);
  files.openForInput("nuls.bas", 1);
  hooks.sendEndSignal(SIGTERM);
  EXPECT_THROW(files.readLine(1, line), ProgramEnd);
}

// A source long enough to be mapped: numbered lines of 32 bytes.
std::string mappedSource(std::size_t lines) {
  std::string text;
  char line[40];
  for (std::size_t i = 0; i < lines; ++i) {
    std::snprintf(line, sizeof line, "PRINT %024zu\r\n", i);
    text += line;
  }
  return text;
}

// The error that `work` raises, with the file it names.
std::pair<int, std::string> failureOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const BasicError& e) {
    return {e.errorNumber(), e.fileName()};
  }
  return {0, ""};
}

TEST_F(FileChannelsTest, AMappedSourceCutShortWhileReadIsError57) {
  // Cut short by another program while read: the pages past the new end
  // are gone (a fault there would end the program) or read as zeros.
  // Either way the reading stops with error 57 for the source, as a
  // failed read does, and nothing of the lost text is passed on.
  const std::string text = mappedSource(100000);  // 3.2 MB, several windows
  const struct {
    const char* what;
    off_t cutTo;
  } cases[] = {
      {"to nothing", 0},
      {"behind the reading, inside a page", 1000 * 32 + 7},
      {"ahead of the reading, on a page boundary", 2 * 1024 * 1024},
      {"ahead of the reading, inside the last page", static_cast<off_t>(text.size() - 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("big.bas", text);
    files.openForInput("big.bas", 1);
    std::string line;
    for (int i = 0; i < 2000; ++i) files.readLine(1, line);
    ASSERT_EQ(line, "PRINT 000000000000000000001999");
    ASSERT_EQ(truncate("big.bas", c.cutTo), 0);
    std::size_t read = 2000;
    const auto failure = failureOf([&] {
      while (!files.atEnd(1)) {
        files.readLine(1, line);
        // Every line read is one of the text's own, in order (the last
        // may end where the file now ends).
        ASSERT_LE(line.size(), 30u);
        ASSERT_EQ(line, text.substr(read * 32, line.size()));
        ++read;
      }
    });
    EXPECT_EQ(failure, std::make_pair(57, std::string("big.bas")));
    EXPECT_LT(read, 100000u);
    EXPECT_EQ(failureOf([&] { files.closeChannel(1); }), std::make_pair(57, std::string("big.bas")));
  }
}

TEST_F(FileChannelsTest, ARoutineFileWhoseMappedSourceIsCutShortIsNotStoredAsWhole) {
  // The lines go to the output straight from the mapped source; the
  // source is cut short before they are stored: the store finds them
  // gone, and that is the source's error 57, the output named as a file
  // written only in part.
  // Cut to nothing, the lines' pages are gone (writev's EFAULT); cut
  // inside the page of their last bytes, those read as zeros.
  const std::string text = mappedSource(100000);
  for (const off_t cutTo : {off_t{0}, off_t{1000 * 32 - 10}}) {
    SCOPED_TRACE("cut to " + std::to_string(cutTo));
    FileChannels channels{hooks};
    dir.write("big.bas", text);
    channels.openForInput("big.bas", 1);
    channels.openForOutput("part.bas", 2);
    std::string spill;
    for (int i = 0; i < 1000; ++i) channels.copyLine(2, 1, channels.nextLine(1, spill));
    ASSERT_EQ(truncate("big.bas", cutTo), 0);
    EXPECT_EQ(failureOf([&] { channels.closeChannel(2); }), std::make_pair(57, std::string("big.bas")));
    EXPECT_EQ(channels.failedEndStore(), 61);
    EXPECT_EQ(channels.failedEndStoreName(), "part.bas");
    EXPECT_EQ(failureOf([&] { channels.closeChannel(1); }), std::make_pair(57, std::string("big.bas")));
  }
}

TEST_F(FileChannelsTest, AMappedSourceReadWholeIsReadAsAnyOther) {
  const std::string text = mappedSource(100000);
  dir.write("big.bas", text);
  files.openForInput("big.bas", 1);
  files.openForOutput("copy.bas", 2);
  std::string spill;
  while (!files.atEnd(1)) files.copyLine(2, 1, files.nextLine(1, spill));
  files.closeChannel(2);
  files.closeChannel(1);
  EXPECT_EQ(dir.read("copy.bas"), text);
}

TEST(FileChannelsLifetime, EndActionOutlivingTheChannelsDoesNothing) {
  ScratchDir dir;
  FakeHooks hooks;
  { FileChannels files(hooks); }
  EXPECT_THROW(hooks.endProgram(0), ProgramEnd);
}

}  // namespace
}  // namespace kestrin
