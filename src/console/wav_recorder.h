// A speaker that keeps a recording of everything played, so that the
// chimes can be measured: each tone at its start time on the program's
// clock, silence between, written as a WAV file when the recording is
// closed.  The tones are passed on to the real speaker as well, when it
// can sound.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "console/devices.h"
#include "console/tone_samples.h"

namespace kestrin {

class WavRecorder : public Speaker {
 public:
  // Creates (or empties) `path` at once, so that a file that cannot be
  // written is known before the program starts; throws std::system_error
  // then, whose text is the file name and the system's reason.  The
  // recording's time 0 is now on `clock`.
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

  // Ends the recording at the present moment and writes the file.  Returns
  // false when it could not be written (closeError() tells why).  Later
  // calls do nothing and return the first call's answer.
  bool close();
  // The errno of a failed close(), 0 while none failed.
  int closeError() const { return closeError_; }
  const std::filesystem::path& path() const { return path_; }

  const std::vector<ScheduledTone>& tones() const { return tones_; }

 private:
  std::unique_ptr<Speaker> device_;
  Clock& clock_;
  Nanos origin_;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  int closeError_ = 0;
  std::vector<ScheduledTone> tones_;
};

}  // namespace kestrin
