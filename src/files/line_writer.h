// LineWriter: the output side of a channel.  Each line is its bytes
// followed by CR LF; lines gather in a large block that goes to the file
// with one write(2) when it is full and when the channel is stored, so
// writing costs no system call per line.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace kestrin {

class LineWriter {
 public:
  static constexpr std::size_t kDefaultBlock = 256 * 1024;

  // Writes to the open file descriptor `fd`, which stays the caller's.
  explicit LineWriter(int fd, std::size_t blockSize = kDefaultBlock);

  // Error 61 when the bytes that had to go to the file could not all be
  // stored.
  void writeLine(std::string_view text);
  // Stores everything still pending; error 61 when it cannot all be
  // stored (what could not be stored is dropped, so a second store does
  // not repeat the failure for the same bytes).
  void store();

 private:
  void writeAll(const char* from, std::size_t count);

  int fd_;
  std::size_t blockSize_;
  // Left uninitialised: a channel touches only as much of it as it uses.
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

}  // namespace kestrin
