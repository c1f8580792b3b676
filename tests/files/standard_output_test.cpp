#include "files/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kestrin {
namespace {

// A reader that takes what each write offers, as told by a script of
// answers: a count of bytes it takes (all when larger), or -errno.  A
// write beyond the script takes everything.  `onWrite` runs before each
// answer (a signal that comes while the write waits).
struct ScriptedDevice : OutputDevice {
  std::deque<long> answers;
  std::function<void()> onWrite = [] {};
  std::size_t atomic = 0;
  std::string received;
  std::vector<std::size_t> writes;  // the length offered by each write
  std::vector<std::size_t> writesWithoutWaiting;
  long answerWithoutWaiting = 1 << 30;

  ssize_t take(const char* from, std::size_t count, long answer) {
    if (answer < 0) {
      errno = static_cast<int>(-answer);
      return -1;
    }
    const std::size_t taken = std::min<std::size_t>(count, static_cast<std::size_t>(answer));
    received.append(from, taken);
    return static_cast<ssize_t>(taken);
  }
  ssize_t write(const char* from, std::size_t count) override {
    writes.push_back(count);
    onWrite();
    long answer = 1 << 30;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    return take(from, count, answer);
  }
  ssize_t writeWithoutWaiting(const char* from, std::size_t count) override {
    writesWithoutWaiting.push_back(count);
    return take(from, count, answerWithoutWaiting);
  }
  std::size_t atomicSize() const override { return atomic; }
};

std::string linesOf(int count, std::size_t width) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(width - 1, static_cast<char>('a' + i % 26)) + '\n';
  return text;
}

void feed(StandardOutput& out, const std::string& text) {
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    out.line(std::string_view(text).substr(at, end - at));
  }
}

// Signals that do not end the run, and a reader that takes a little at a
// time: every byte arrives once, in order, and nothing is a failure.
TEST(StandardOutput, AnInterruptedOrShortWriteIsCarriedOn) {
  const struct {
    const char* what;
    std::deque<long> answers;
  } cases[] = {
      {"interrupted before anything was taken", {-EINTR, -EINTR}},
      {"a part taken, then interrupted", {5, -EINTR, 7}},
      {"no room in a descriptor made non-blocking elsewhere", {-EAGAIN, 3}},
  };
  const std::string text = linesOf(2000, 12);  // more than one block
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDevice device;
    device.answers = c.answers;
    StandardOutput out(device, [] { return false; });
    feed(out, text);
    EXPECT_EQ(out.finish(), 0);
    EXPECT_EQ(device.received, text);
    EXPECT_TRUE(device.writesWithoutWaiting.empty());
  }
}

// Into a pipe every write is whole lines within PIPE_BUF, so that none
// is torn; a line longer than that goes alone.
TEST(StandardOutput, WritesIntoAPipeHoldWholeLinesWithinTheAtomicSize) {
  ScriptedDevice device;
  device.atomic = 100;
  StandardOutput out(device, [] { return false; });
  const std::string text = linesOf(700, 30) + std::string(250, 'L') + "\n" + linesOf(300, 30);
  feed(out, text);
  EXPECT_EQ(out.finish(), 0);
  EXPECT_EQ(device.received, text);
  std::size_t at = 0;
  for (const std::size_t length : device.writes) {
    EXPECT_TRUE(length <= 100 || length == 251) << length;
    at += length;
    EXPECT_EQ(device.received[at - 1], '\n');
  }
}

// A signal that ends the run while a write waits on a reader that never
// reads: no more waiting; the end makes one write that cannot block, its
// whole lines only, and drops the rest; the interruption is no failure.
TEST(StandardOutput, AfterAnEndingSignalOneWriteThatCannotBlock) {
  const struct {
    const char* what;
    long roomAtTheEnd;  // what the write without waiting takes
    std::string received;
  } cases[] = {
      {"no room at the end", -EAGAIN, ""},
      {"room for some lines", 100, linesOf(3, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDevice device;
    device.atomic = 100;
    bool ending = false;
    device.onWrite = [&] { ending = true; };
    device.answers = {-EINTR};
    device.answerWithoutWaiting = c.roomAtTheEnd;
    StandardOutput out(device, [&] { return ending; });
    feed(out, linesOf(400, 30));  // fills the block: the write that waits
    feed(out, linesOf(400, 30));  // after the signal: kept, never waited on
    EXPECT_EQ(out.finish(), 0);
    EXPECT_EQ(device.writes.size(), 1u);
    ASSERT_EQ(device.writesWithoutWaiting.size(), 1u);
    EXPECT_EQ(device.writesWithoutWaiting.front(), 90u);
    EXPECT_EQ(device.received, c.received);
  }
}

// To a terminal every line goes as it comes; elsewhere a block at a time.
TEST(StandardOutput, ATerminalGetsEachLineAsItComes) {
  ScriptedDevice device;
  StandardOutput out(device, [] { return false; }, true);
  out.line("Center.bas");
  EXPECT_EQ(device.received, "Center.bas\n");
  out.line("Alpha.bas");
  EXPECT_EQ(device.received, "Center.bas\nAlpha.bas\n");
  EXPECT_EQ(out.finish(), 0);
  EXPECT_EQ(device.writes.size(), 2u);
}

TEST(StandardOutput, ASignalBeforeTheEndLeavesOnlyTheWriteThatCannotBlock) {
  ScriptedDevice device;
  StandardOutput out(device, [] { return true; });
  out.line("Center.bas");
  EXPECT_EQ(out.finish(), 0);
  EXPECT_TRUE(device.writes.empty());
  EXPECT_EQ(device.received, "Center.bas\n");
}

// A failure is kept, the first one's errno, and the lines are dropped
// from there on: the work goes on without waiting on standard output.
TEST(StandardOutput, AFailureIsKeptAndTheRestDropped) {
  ScriptedDevice device;
  device.answers = {-ENOSPC, -EPIPE};
  StandardOutput out(device, [] { return false; });
  feed(out, linesOf(2000, 12));
  EXPECT_EQ(out.finish(), ENOSPC);
  EXPECT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.received, "");
}

// The descriptor: a file gets the lines as they are; a pipe knows its
// atomic size; a write that cannot block finds no room in a full pipe
// and leaves the descriptor blocking as it was.
TEST(DescriptorOutput, WritesToAFileAndAPipe) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    DescriptorOutput device(fileno(file), -1);
    EXPECT_EQ(device.atomicSize(), 0u);
    StandardOutput out(device, [] { return false; });
    out.line("parts/Center.bas");
    EXPECT_EQ(out.finish(), 0);
  }
  char buffer[64] = {};
  EXPECT_EQ(pread(fileno(file), buffer, sizeof buffer, 0), 17);
  EXPECT_STREQ(buffer, "parts/Center.bas\n");
  std::fclose(file);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  DescriptorOutput device(fds[1], -1);
  EXPECT_EQ(device.atomicSize(), static_cast<std::size_t>(PIPE_BUF));
  const std::string block(PIPE_BUF, 'x');
  while (device.writeWithoutWaiting(block.data(), block.size()) > 0) {
  }
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0);
  close(fds[0]);
  close(fds[1]);
}

// A wake-up that comes while the write waits for room ends the wait.
TEST(DescriptorOutput, AWakeUpEndsTheWaitForRoom) {
  int out[2];
  int wake[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(wake), 0);
  DescriptorOutput device(out[1], wake[0]);
  const std::string block(PIPE_BUF, 'x');
  while (device.writeWithoutWaiting(block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(::write(wake[1], "", 1), 1);
  EXPECT_EQ(device.write(block.data(), block.size()), -1);
  EXPECT_EQ(errno, EINTR);
  for (const int fd : {out[0], out[1], wake[0], wake[1]}) close(fd);
}

}  // namespace
}  // namespace kestrin
