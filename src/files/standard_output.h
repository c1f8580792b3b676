// Standard output of the batch form: the lines a script reads (the name
// of each routine file written, the listing of kestrin --list), kept in a
// block and written in whole lines.
//
// - Lines go out a block at a time, or each as it comes to a terminal.
// - A write interrupted by a signal that does not end the run is made
//   again, and a write that took only part is carried on.
// - Once a signal that ends the run has come, nothing more waits on the
//   reader: what is kept gets one more write at the end, one that cannot
//   block, and what does not fit is dropped.  A reader that never reads
//   cannot keep Kestrin from ending, and the interruption is no failure
//   of standard output ("Interrupted system call" is never told).
// - Into a pipe or a socket a write holds whole lines of at most PIPE_BUF
//   bytes, which the system writes all at once or not at all: a reader
//   never gets a torn line, also when the run ends by a signal (but for a
//   line longer than PIPE_BUF).
// - A failure to write (a full disk, a reader that has gone) is kept, the
//   first one's errno, and what is kept and every later line are dropped:
//   standard output only tells what was done, so it never stops the work.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kestrin {

// Where the lines go: a descriptor, or a test's stand-in.  Each call is
// write(2): a result below 0 means failure, with errno telling why.
class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  // Writes, waiting for room; -1 with EINTR when a signal comes first.
  virtual ssize_t write(const char* from, std::size_t count) = 0;
  // One write that never waits: -1 with EAGAIN when there is no room.
  virtual ssize_t writeWithoutWaiting(const char* from, std::size_t count) = 0;
  // The most bytes one write may carry so that it is never torn: PIPE_BUF
  // for a pipe or a socket, 0 for no limit.
  virtual std::size_t atomicSize() const = 0;
};

// An open descriptor.  `wakeFd` is readable once a signal has come (the
// signal watch's wake-up pipe), or -1: a write waits for room and for it
// together, so that a signal that comes just before the write would wait
// cannot leave it waiting for good.
class DescriptorOutput : public OutputDevice {
 public:
  DescriptorOutput(int fd, int wakeFd);
  ssize_t write(const char* from, std::size_t count) override;
  ssize_t writeWithoutWaiting(const char* from, std::size_t count) override;
  std::size_t atomicSize() const override { return atomicSize_; }

 private:
  int fd_;
  int wakeFd_;
  std::size_t atomicSize_;
};

class StandardOutput {
 public:
  // `ending`: whether a signal that ends the run has come.  `eachLine`:
  // every line written as it comes (for a terminal, whose reader watches
  // the names come), else a block at a time.
  StandardOutput(OutputDevice& device, std::function<bool()> ending, bool eachLine = false);

  // Takes one line (its line end added); writes the block once it is full.
  void line(std::string_view text);
  // Writes what is kept (after an ending signal, with the one write that
  // cannot block); the errno of the first failure to write, or 0.
  int finish();

  // The size of the block that is written at once, but to a terminal.
  static constexpr std::size_t kBlockSize = 8192;

 private:
  // The length of the next write: whole lines within the atomic size.
  std::size_t nextWriteLength() const;
  // Writes everything kept, waiting for the reader, unless the run ends.
  void writeKept();
  void fail(int error);

  OutputDevice& device_;
  std::function<bool()> ending_;
  std::size_t blockSize_;
  std::string kept_;
  bool ended_ = false;
  int error_ = 0;
};

}  // namespace kestrin
