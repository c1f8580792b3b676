// The tone speaker on the machine's sound device, through ALSA.
//
// The program keeps the timing of its tones on its own clock (Console
// waits itself); this speaker only turns each tone into square-wave
// samples and hands them to the device without ever waiting for it.  The
// device is opened and written without blocking: what does not fit into
// its buffer is dropped, so a slow or stalled device delays or drops sound
// but never the program.  Nothing the sound library says reaches the
// screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/devices.h"

typedef struct _snd_pcm snd_pcm_t;

namespace kestrin {

class AlsaSpeaker : public Speaker {
 public:
  // Opens the PCM device `device` ("default": the machine's default
  // sound output).  canSound() is false when there is none.
  explicit AlsaSpeaker(Clock& clock, const std::string& device = "default");
  ~AlsaSpeaker() override;
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  bool canSound() override { return pcm_ != nullptr; }
  void play(int hz, Nanos start, Nanos length) override;
  void silence() override;
  // Waits on the clock for as long as the frames the device still holds
  // take to play: at most its buffer, a quarter of a second.
  void drain() override;

 private:
  // Frames waiting in the device before a new one would sound, after
  // bringing a device that ran dry back to a state that takes samples.
  std::int64_t framesQueued();
  std::int64_t framesFree();

  Clock& clock_;
  snd_pcm_t* pcm_ = nullptr;
  std::vector<std::int16_t> samples_;
};

}  // namespace kestrin
