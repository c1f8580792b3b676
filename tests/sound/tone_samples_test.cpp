#include "sound/tone_samples.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kestrin {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// One step of the tone player: 2048 / 1193180 s.
constexpr Nanos kStep{1'716'422};

TEST(FrameAtTest, RoundsToTheNearestFrame) {
  struct Case {
    Nanos t;
    std::int64_t frame;
  };
  const std::vector<Case> cases = {
      {Nanos{0}, 0},
      {seconds(1), 44100},
      {3 * kStep, 227},         // a 0.1-tick tone: 5.149 ms = 227.08 frames
      {22 * kStep, 1665},       // a 0.7-tick tone
      {nanoseconds(11'337), 0},  // just below half a frame (11.3379 us)
      {nanoseconds(11'338), 1},  // just above
      {-seconds(1), -44100},
      {std::chrono::hours(100), 100LL * 3600 * 44100},  // no overflow
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frameAt(c.t), c.frame) << c.t.count() << " ns";
  }
}

// The number of sign changes in a run of samples: two per period.
int signChanges(const std::vector<std::int16_t>& samples) {
  int changes = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i] > 0) != (samples[i - 1] > 0)) ++changes;
  }
  return changes;
}

TEST(SquareWaveTest, HasTheFrequencyAskedFor) {
  for (int hz : {37, 750, 1000, 1650, 2200, 5000}) {
    std::vector<std::int16_t> second(kSampleRate);
    fillSquareWave(hz, 0, second);
    // hz periods in one second, starting high: 2 * hz - 1 changes inside.
    EXPECT_EQ(signChanges(second), 2 * hz - 1) << hz << " Hz";
    EXPECT_EQ(second.front(), kToneAmplitude) << hz << " Hz";
    for (auto s : second) ASSERT_TRUE(s == kToneAmplitude || s == -kToneAmplitude);
  }
}

TEST(SquareWaveTest, ZeroHertzIsSilence) {
  std::vector<std::int16_t> samples(100, 1);
  fillSquareWave(0, 0, samples);
  EXPECT_EQ(samples, std::vector<std::int16_t>(100, 0));
}

TEST(SquareWaveTest, ContinuesAcrossPieces) {
  std::vector<std::int16_t> whole(1000);
  fillSquareWave(1400, 0, whole);
  std::vector<std::int16_t> pieces(1000);
  fillSquareWave(1400, 0, std::span(pieces).first(333));
  fillSquareWave(1400, 333, std::span(pieces).subspan(333));
  EXPECT_EQ(pieces, whole);
}

TEST(RenderTonesTest, PlacesTonesOnTheClockWithSilenceBetween) {
  // A tone at 10 ms for 5 ms, a silent tone right after it, and a tone
  // 20 ms later; the timeline starts at 5 ms on the clock.
  const Nanos origin = milliseconds(5);
  const std::vector<ScheduledTone> tones = {
      {1000, milliseconds(10), milliseconds(5)},
      {0, milliseconds(15), milliseconds(5)},
      {2000, milliseconds(40), milliseconds(5)},
  };
  const std::int64_t end = framesToEnd(tones, origin);
  EXPECT_EQ(end, frameAt(milliseconds(40)));
  std::vector<std::int16_t> out(static_cast<std::size_t>(end) + 50, 7);
  renderTones(tones, origin, 0, out);

  const auto sounding = [&](std::int64_t from, std::int64_t to) {
    for (auto i = from; i < to; ++i) {
      if (out[static_cast<std::size_t>(i)] == 0) return false;
    }
    return true;
  };
  const auto silent = [&](std::int64_t from, std::int64_t to) {
    for (auto i = from; i < to; ++i) {
      if (out[static_cast<std::size_t>(i)] != 0) return false;
    }
    return true;
  };
  EXPECT_TRUE(silent(0, frameAt(milliseconds(5))));
  EXPECT_TRUE(sounding(frameAt(milliseconds(5)), frameAt(milliseconds(10))));
  EXPECT_TRUE(silent(frameAt(milliseconds(10)), frameAt(milliseconds(35))));
  EXPECT_TRUE(sounding(frameAt(milliseconds(35)), end));
  EXPECT_TRUE(silent(end, static_cast<std::int64_t>(out.size())));

  // Each tone starts at the top of its own wave.
  EXPECT_EQ(out[static_cast<std::size_t>(frameAt(milliseconds(35)))], kToneAmplitude);
}

TEST(RenderTonesTest, BackToBackTonesMeetWithoutGapOrOverlap) {
  // The eight tones of a chime of 0.1 tick: 3 steps each.
  std::vector<ScheduledTone> tones;
  Nanos at{0};
  for (int k = 10; k <= 22; k += 4) {
    tones.push_back({k * 100, at, 3 * kStep});
    at += 3 * kStep;
    tones.push_back({k * 75, at, 3 * kStep});
    at += 3 * kStep;
  }
  const std::int64_t end = framesToEnd(tones, Nanos{0});
  EXPECT_EQ(end, frameAt(24 * kStep));
  std::vector<std::int16_t> out(static_cast<std::size_t>(end));
  renderTones(tones, Nanos{0}, 0, out);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NE(out[i], 0) << "frame " << i;
}

TEST(RenderTonesTest, RenderingInChunksGivesTheSameTimeline) {
  const std::vector<ScheduledTone> tones = {
      {1000, milliseconds(1), milliseconds(7)},
      {1650, milliseconds(8), milliseconds(3)},
      {750, milliseconds(20), milliseconds(9)},
  };
  const auto end = framesToEnd(tones, Nanos{0});
  std::vector<std::int16_t> whole(static_cast<std::size_t>(end));
  renderTones(tones, Nanos{0}, 0, whole);
  std::vector<std::int16_t> chunked(whole.size());
  for (std::size_t first = 0; first < chunked.size(); first += 97) {
    const auto n = std::min<std::size_t>(97, chunked.size() - first);
    renderTones(tones, Nanos{0}, static_cast<std::int64_t>(first),
                std::span(chunked).subspan(first, n));
  }
  EXPECT_EQ(chunked, whole);
}

TEST(CutTonesTest, SilenceEndsWhatSoundsAndDropsWhatWaits) {
  struct Case {
    const char* what;
    Nanos when;
    std::vector<ScheduledTone> left;
  };
  const std::vector<ScheduledTone> played = {
      {1000, milliseconds(0), milliseconds(10)},
      {750, milliseconds(10), milliseconds(10)},
  };
  const std::vector<Case> cases = {
      {"before anything", milliseconds(0), {}},
      {"inside the first", milliseconds(4),
       {{1000, milliseconds(0), milliseconds(4)}}},
      {"where they meet", milliseconds(10),
       {{1000, milliseconds(0), milliseconds(10)}}},
      {"inside the second", milliseconds(15),
       {{1000, milliseconds(0), milliseconds(10)}, {750, milliseconds(10), milliseconds(5)}}},
      {"after both", milliseconds(30), played},
  };
  for (const auto& c : cases) {
    auto tones = played;
    cutTonesAt(tones, c.when);
    EXPECT_EQ(tones, c.left) << c.what;
  }
}

}  // namespace
}  // namespace kestrin
