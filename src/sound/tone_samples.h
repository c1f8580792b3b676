// The samples of the tone speaker: square waves at a fixed sample rate,
// and a run of tones laid out on the program's clock with silence where
// nothing sounds.  Pure arithmetic shared by the sound device and the WAV
// recording, so that both sound alike and tests can check the figures.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console/devices.h"

namespace kestrin {

// Mono, 16-bit signed samples.
inline constexpr int kSampleRate = 44100;
// A quarter of full scale: a square wave is loud.
inline constexpr std::int16_t kToneAmplitude = 8192;

// The frame (sample) that plays at `t`, counted from the frame at time 0,
// to the nearest frame.  Tones that meet on the clock meet on a frame, so
// back-to-back tones have neither gap nor overlap.
std::int64_t frameAt(Nanos t, int sampleRate = kSampleRate);

// Fills `out` with a square wave of `hz`, as the frames `firstFrame` and
// on of a tone that began at frame 0: the first half of every period is
// high, the second low.  `hz` 0 (a silent tone) or below gives silence.
void fillSquareWave(int hz, std::int64_t firstFrame, std::span<std::int16_t> out,
                    int sampleRate = kSampleRate);

// A tone as the speaker was asked to play it.
struct ScheduledTone {
  int hz = 0;
  Nanos start{0};
  Nanos length{0};
  bool operator==(const ScheduledTone&) const = default;
};

// Renders the frames `firstFrame` to `firstFrame + out.size() - 1` of the
// timeline whose frame 0 plays at `origin`: each tone from its start frame
// to the frame where it ends, silence elsewhere.  Tones are in the order
// played; where two overlap, the later one wins.
void renderTones(std::span<const ScheduledTone> tones, Nanos origin,
                 std::int64_t firstFrame, std::span<std::int16_t> out,
                 int sampleRate = kSampleRate);

// The number of frames the timeline needs to hold every tone to its end.
std::int64_t framesToEnd(std::span<const ScheduledTone> tones, Nanos origin,
                         int sampleRate = kSampleRate);

// Cuts the tones at `when`: what starts at or after it goes, what sounds
// across it ends there.  The speaker's silence() in a recording.
void cutTonesAt(std::vector<ScheduledTone>& tones, Nanos when);

}  // namespace kestrin
