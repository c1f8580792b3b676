#include "console/wav_recorder.h"

#include <cerrno>
#include <system_error>

#include "console/wav_file.h"

namespace kestrin {

WavRecorder::WavRecorder(std::unique_ptr<Speaker> device, Clock& clock,
                         const std::filesystem::path& path)
    : device_(std::move(device)), clock_(clock), origin_(clock.now()), path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw std::system_error(errno, std::generic_category(), path.string());
}

WavRecorder::~WavRecorder() { close(); }

void WavRecorder::play(int hz, Nanos start, Nanos length) {
  tones_.push_back({hz, start, length});
  if (device_ && device_->canSound()) device_->play(hz, start, length);
}

void WavRecorder::silence() {
  cutTonesAt(tones_, clock_.now());
  if (device_) device_->silence();
}

bool WavRecorder::close() {
  if (file_ == nullptr) return closeError_ == 0;
  // What still sounds when the recording ends is cut there, as the
  // speaker itself falls silent when the program ends.
  cutTonesAt(tones_, clock_.now());
  errno = 0;
  const bool written = writeWav(file_, tones_, origin_);
  if (!written) closeError_ = errno != 0 ? errno : EIO;
  errno = 0;
  const bool closed = std::fclose(file_) == 0;
  if (!closed && closeError_ == 0) closeError_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  return written && closed;
}

}  // namespace kestrin
