#include "sound/tone_samples.h"

#include <algorithm>

namespace kestrin {

namespace {
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
}

std::int64_t frameAt(Nanos t, int sampleRate) {
  // Whole seconds and the rest apart, so that long sessions cannot
  // overflow the product with the sample rate.
  std::int64_t seconds = t.count() / kNanosPerSecond;
  std::int64_t rest = t.count() % kNanosPerSecond;
  if (rest < 0) {
    rest += kNanosPerSecond;
    --seconds;
  }
  return seconds * sampleRate + (rest * sampleRate + kNanosPerSecond / 2) / kNanosPerSecond;
}

void fillSquareWave(int hz, std::int64_t firstFrame, std::span<std::int16_t> out,
                    int sampleRate) {
  if (hz <= 0) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    return;
  }
  // Frame i lies in half-period floor(2 * hz * i / rate); even halves are
  // high.  Integer arithmetic keeps every period exactly alike.
  std::int64_t frame = std::max<std::int64_t>(firstFrame, 0);
  for (auto& sample : out) {
    const bool high = ((frame * 2 * hz) / sampleRate) % 2 == 0;
    sample = high ? kToneAmplitude : static_cast<std::int16_t>(-kToneAmplitude);
    ++frame;
  }
}

void renderTones(std::span<const ScheduledTone> tones, Nanos origin,
                 std::int64_t firstFrame, std::span<std::int16_t> out,
                 int sampleRate) {
  std::fill(out.begin(), out.end(), std::int16_t{0});
  const std::int64_t lastFrame = firstFrame + static_cast<std::int64_t>(out.size());
  for (const auto& tone : tones) {
    const std::int64_t begin = frameAt(tone.start - origin, sampleRate);
    const std::int64_t end = frameAt(tone.start + tone.length - origin, sampleRate);
    const std::int64_t from = std::max(begin, firstFrame);
    const std::int64_t to = std::min(end, lastFrame);
    if (from >= to) continue;
    fillSquareWave(tone.hz, from - begin,
                   out.subspan(static_cast<std::size_t>(from - firstFrame),
                               static_cast<std::size_t>(to - from)),
                   sampleRate);
  }
}

std::int64_t framesToEnd(std::span<const ScheduledTone> tones, Nanos origin,
                         int sampleRate) {
  std::int64_t end = 0;
  for (const auto& tone : tones) {
    end = std::max(end, frameAt(tone.start + tone.length - origin, sampleRate));
  }
  return end;
}

void cutTonesAt(std::vector<ScheduledTone>& tones, Nanos when) {
  std::erase_if(tones, [&](const ScheduledTone& t) { return t.start >= when; });
  for (auto& tone : tones) {
    if (tone.start + tone.length > when) tone.length = when - tone.start;
  }
}

}  // namespace kestrin
