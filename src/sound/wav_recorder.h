// A speaker that keeps a recording of everything played, so that the
// chimes can be measured: each tone at its start time on the program's
// clock, silence between, written as a WAV file when the recording is
// closed.  The tones are passed on to the real speaker as well, when it
// can sound.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "console/devices.h"
#include "sound/tone_samples.h"

namespace kestrin {

// A recording's file refused before the program starts; its text is the
// file name and the reason, "FILE: reason".
class RecordingRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WavRecorder : public Speaker {
 public:
  // Opens `path` at once, so that a file that cannot be written is known
  // before the program starts: opened as it stands, without following a
  // link or waiting on a pipe (created, exclusively, when nothing stands
  // there), and judged on that descriptor alone.  It is replaced only
  // when it is a regular file of one link that is empty or holds an
  // earlier recording (a RIFF WAVE file); it is left as it is, and only
  // emptied when the recording is written at the end.  Throws
  // RecordingRefused otherwise.  The recording's time 0 is now on
  // `clock`.
  WavRecorder(std::unique_ptr<Speaker> device, Clock& clock,
              const std::filesystem::path& path);
  ~WavRecorder() override;
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;

  // Always true: a recording keeps the real timing of the tones even
  // where no sound device answers.
  bool canSound() override { return true; }
  void play(int hz, Nanos start, Nanos length) override;
  void silence() override;
  void drain() override;

  // Ends the recording at the present moment and writes the file.  Returns
  // false when it could not be written (closeError() tells why).  Later
  // calls do nothing and return the first call's answer.
  bool close();
  // The errno of a failed close(), 0 while none failed.
  int closeError() const { return closeError_; }
  const std::filesystem::path& path() const { return path_; }
  // The device and inode of the recording's file, so that nothing else
  // of the program writes into it.
  dev_t device() const { return device_id_; }
  ino_t inode() const { return inode_; }

  const std::vector<ScheduledTone>& tones() const { return tones_; }

 private:
  std::unique_ptr<Speaker> device_;
  Clock& clock_;
  Nanos origin_;
  std::filesystem::path path_;
  int fd_ = -1;
  dev_t device_id_ = 0;
  ino_t inode_ = 0;
  int closeError_ = 0;
  std::vector<ScheduledTone> tones_;
};

}  // namespace kestrin
