#include "files/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace kestrin {

DescriptorOutput::DescriptorOutput(int fd, int wakeFd) : fd_(fd), wakeFd_(wakeFd), atomicSize_(0) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
    atomicSize_ = PIPE_BUF;
}

ssize_t DescriptorOutput::write(const char* from, std::size_t count) {
  pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
  if (::poll(fds, wakeFd_ >= 0 ? 2 : 1, -1) < 0) return -1;
  // Room, or a state that the write itself tells (a reader gone, a
  // descriptor that is not open); else only the wake-up came.
  if ((fds[0].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) == 0) {
    errno = EINTR;
    return -1;
  }
  return ::write(fd_, from, count);
}

ssize_t DescriptorOutput::writeWithoutWaiting(const char* from, std::size_t count) {
  // The descriptor is made non-blocking for this one write and put back
  // as it was.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0) return -1;
  const bool blocking = (flags & O_NONBLOCK) == 0;
  if (blocking && ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  const ssize_t written = ::write(fd_, from, count);
  const int error = errno;
  if (blocking) ::fcntl(fd_, F_SETFL, flags);
  errno = error;
  return written;
}

StandardOutput::StandardOutput(OutputDevice& device, std::function<bool()> ending, bool eachLine)
    : device_(device), ending_(std::move(ending)), blockSize_(eachLine ? 1 : kBlockSize) {}

void StandardOutput::line(std::string_view text) {
  if (error_ != 0) return;
  // After an ending signal only what the last write can take is kept.
  if (ended_ && kept_.size() >= kBlockSize) return;
  kept_.append(text);
  kept_ += '\n';
  if (!ended_ && kept_.size() >= blockSize_) writeKept();
}

int StandardOutput::finish() {
  if (!ended_) writeKept();
  if (ended_ && !kept_.empty() && error_ == 0) {
    // The one more write, which cannot block; what it does not take is
    // dropped, and a reader without room is no failure.
    const ssize_t written = device_.writeWithoutWaiting(kept_.data(), nextWriteLength());
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) fail(errno);
    kept_.clear();
  }
  return error_;
}

std::size_t StandardOutput::nextWriteLength() const {
  const std::size_t limit = device_.atomicSize();
  if (limit == 0 || kept_.size() <= limit) return kept_.size();
  // The whole lines that fit, else the first line alone.
  const std::size_t lastEnd = kept_.rfind('\n', limit - 1);
  if (lastEnd != std::string::npos) return lastEnd + 1;
  return kept_.find('\n') + 1;
}

void StandardOutput::writeKept() {
  while (!kept_.empty()) {
    if (ending_()) {
      ended_ = true;
      return;
    }
    const ssize_t written = device_.write(kept_.data(), nextWriteLength());
    if (written > 0) {
      kept_.erase(0, static_cast<std::size_t>(written));
    } else if (written == 0) {
      fail(EIO);
    } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      // Interrupted, or no room in a descriptor that another program made
      // non-blocking: the loop's test of the ending decides.
      fail(errno);
    }
  }
}

void StandardOutput::fail(int error) {
  if (error_ == 0) error_ = error;
  kept_.clear();
}

}  // namespace kestrin
