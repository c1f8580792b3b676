#include "sound/wav_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "sound/wav_file.h"

namespace kestrin {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& path, std::string_view reason) {
  throw RecordingRefused(path.string() + ": " + std::string(reason));
}

// Why a failed open leaves the file alone, in the user's words.
std::string openFailure(int error) {
  switch (error) {
    case ELOOP: return "is a symbolic link, which is not followed";
    case ENXIO: return "is not a regular file";
    default: return std::strerror(error);
  }
}

int openRetried(const char* path, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Why the file open on `fd` may not be replaced by a recording (empty:
// it may): only an empty file or an earlier recording, a RIFF WAVE file,
// of one link, is.
std::string whyKept(int fd, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  if (info.st_nlink != 1) return "has more than one hard link";
  if (info.st_size == 0) return {};
  char head[12];
  ssize_t got;
  while ((got = pread(fd, head, sizeof head, 0)) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
      std::memcmp(head + 8, "WAVE", 4) == 0)
    return {};
  return "is neither empty nor an earlier recording";
}

}  // namespace

WavRecorder::WavRecorder(std::unique_ptr<Speaker> device, Clock& clock,
                         const std::filesystem::path& path)
    : device_(std::move(device)), clock_(clock), origin_(clock.now()), path_(path) {
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  // What stands at the name is opened as it is; only where nothing
  // stands is a file made, and a file made there meanwhile is looked at
  // like any other.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    fd_ = openRetried(path.c_str(), kFlags, 0);
    if (fd_ < 0 && errno == ENOENT) {
      fd_ = openRetried(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
      if (fd_ < 0 && errno == EEXIST && attempt < 2) continue;
    }
    if (fd_ < 0) refuse(path, openFailure(errno));
  }
  struct stat info;
  std::string why = fstat(fd_, &info) == 0 ? whyKept(fd_, info) : std::strerror(errno);
  if (!why.empty()) {
    ::close(std::exchange(fd_, -1));
    refuse(path, why);
  }
  device_id_ = info.st_dev;
  inode_ = info.st_ino;
}

WavRecorder::~WavRecorder() { close(); }

void WavRecorder::play(int hz, Nanos start, Nanos length) {
  tones_.push_back({hz, start, length});
  if (device_ && device_->canSound()) device_->play(hz, start, length);
}

void WavRecorder::drain() {
  if (device_) device_->drain();
}

void WavRecorder::silence() {
  cutTonesAt(tones_, clock_.now());
  if (device_) device_->silence();
}

bool WavRecorder::close() {
  if (fd_ < 0) return closeError_ == 0;
  // What still sounds when the recording ends is cut there, as the
  // speaker itself falls silent when the program ends.
  cutTonesAt(tones_, clock_.now());
  const int fd = std::exchange(fd_, -1);
  // The earlier recording goes only now, when the new one is written.
  std::FILE* file = ftruncate(fd, 0) == 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    closeError_ = errno != 0 ? errno : EIO;
    ::close(fd);
    return false;
  }
  errno = 0;
  const bool written = writeWav(file, tones_, origin_);
  if (!written) closeError_ = errno != 0 ? errno : EIO;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (!closed && closeError_ == 0) closeError_ = errno != 0 ? errno : EIO;
  return written && closed;
}

}  // namespace kestrin
