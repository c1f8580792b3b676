#include "sound/alsa_speaker.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <span>

#include "sound/tone_samples.h"

namespace kestrin {

namespace {

// The sound library reports its troubles (no card, no configuration)
// through this handler; the program has its screen to keep clean.
void discardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Room for the longest tone the program plays (0.7 ticks, 38 ms) many
// times over, and short enough that a dropped silence() is soon heard.
constexpr unsigned kBufferMicroseconds = 250'000;

}  // namespace

AlsaSpeaker::AlsaSpeaker(Clock& clock, const std::string& device) : clock_(clock) {
  // Before any other call into the library, so that not even the opening
  // of a missing device can print anything.
  snd_lib_error_set_handler(discardAlsaMessage);

  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return;
  }
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                         kSampleRate, 1, kBufferMicroseconds) < 0) {
    snd_pcm_close(pcm);
    return;
  }
  // Start playing with the first frame written: the library's default
  // waits for a full buffer, which a 5 ms tone never fills.
  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
      snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) < 0 ||
      snd_pcm_sw_params(pcm, sw) < 0) {
    snd_pcm_close(pcm);
    return;
  }
  pcm_ = pcm;
}

AlsaSpeaker::~AlsaSpeaker() {
  if (pcm_ == nullptr) return;
  snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
}

std::int64_t AlsaSpeaker::framesQueued() {
  snd_pcm_sframes_t delay = 0;
  const int err = snd_pcm_delay(pcm_, &delay);
  if (err < 0) {
    // Ran dry (or was suspended): make it take samples again; nothing is
    // queued then.
    snd_pcm_recover(pcm_, err, 1);
    return 0;
  }
  return std::max<std::int64_t>(delay, 0);
}

std::int64_t AlsaSpeaker::framesFree() {
  snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
  if (avail < 0) {
    snd_pcm_recover(pcm_, static_cast<int>(avail), 1);
    avail = snd_pcm_avail_update(pcm_);
  }
  return std::max<std::int64_t>(avail, 0);
}

void AlsaSpeaker::play(int hz, Nanos start, Nanos length) {
  if (pcm_ == nullptr || length <= Nanos{0}) return;
  const Nanos now = clock_.now();
  const std::int64_t queued = framesQueued();
  const std::int64_t room = framesFree();

  // The tone should begin at `start` on the program's clock.  What the
  // device holds plays first; only a gap beyond that is filled with
  // silence.  A device that is behind plays the tone late rather than
  // holding up the program.
  const std::int64_t lead = std::max<std::int64_t>(frameAt(start - now) - queued, 0);
  const std::int64_t toneFrames = frameAt(length);
  const std::int64_t total = std::min(lead + toneFrames, room);
  if (total <= lead) return;  // not one frame of the tone fits: dropped

  samples_.assign(static_cast<std::size_t>(total), 0);
  fillSquareWave(hz, 0, std::span(samples_).subspan(static_cast<std::size_t>(lead)));

  snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples_.data(),
                                             static_cast<snd_pcm_uframes_t>(total));
  if (written == -EPIPE || written == -ESTRPIPE) {
    if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) == 0) {
      snd_pcm_writei(pcm_, samples_.data(), static_cast<snd_pcm_uframes_t>(total));
    }
  }
  // -EAGAIN or a short write: the rest does not fit and is dropped.
}

void AlsaSpeaker::drain() {
  if (pcm_ == nullptr) return;
  const std::int64_t queued = framesQueued();
  if (queued <= 0) return;
  const Nanos left{queued * 1'000'000'000LL / kSampleRate};
  clock_.sleepUntil(clock_.now() + left);
}

void AlsaSpeaker::silence() {
  if (pcm_ == nullptr) return;
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

}  // namespace kestrin
