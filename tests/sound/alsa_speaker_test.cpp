#include "sound/alsa_speaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "sound/tone_samples.h"
#include "support/fake_devices.h"
#include "support/scratch_dir.h"

// These tests use ALSA's own software devices ("file", writing what is
// played into a file, and the missing card), so they need no sound card.

namespace kestrin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::ScratchDir;
using testing::VirtualClock;

std::vector<std::int16_t> readSamples(const char* name) {
  std::ifstream in(name, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

TEST(AlsaSpeakerTest, AMissingDeviceCannotSoundAndSaysNothing) {
  VirtualClock clock;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  {
    AlsaSpeaker speaker(clock, "hw:CARD=KestrinNoSuchCard");
    EXPECT_FALSE(speaker.canSound());
    speaker.play(1000, Nanos{0}, milliseconds(5));  // harmless
    speaker.drain();
    EXPECT_EQ(clock.now(), Nanos{0}) << "nothing to wait for";
    speaker.silence();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(AlsaSpeakerTest, PlaysTheSquareWaveOfEachTone) {
  ScratchDir dir;
  VirtualClock clock;
  const Nanos length = milliseconds(5);
  {
    AlsaSpeaker speaker(clock, "file:FILE=tones.raw,FORMAT=raw");
    ASSERT_TRUE(speaker.canSound());
    // As the program plays a chime: each tone once the one before is over.
    speaker.play(1000, Nanos{0}, length);
    clock.advance(length);
    speaker.play(750, length, length);
    // Letting the device play what it holds waits on the program's clock,
    // at most for the device's whole buffer.
    speaker.drain();
    EXPECT_LE(clock.now(), length + milliseconds(250));
  }
  std::vector<std::int16_t> expected(static_cast<std::size_t>(2 * frameAt(length)));
  fillSquareWave(1000, 0, std::span(expected).first(expected.size() / 2));
  fillSquareWave(750, 0, std::span(expected).subspan(expected.size() / 2));
  EXPECT_EQ(readSamples("tones.raw"), expected);
}

TEST(AlsaSpeakerTest, ALaterToneFollowsASilentGap) {
  // The second tone is due 10 ms after the first one ended; the device
  // has played everything by then, so the gap is filled with silence.
  ScratchDir dir;
  VirtualClock clock;
  const Nanos length = milliseconds(5);
  {
    AlsaSpeaker speaker(clock, "file:FILE=gap.raw,FORMAT=raw");
    ASSERT_TRUE(speaker.canSound());
    speaker.play(1000, Nanos{0}, length);
    clock.advance(length);
    speaker.play(750, milliseconds(15), length);
  }
  const auto tone = static_cast<std::size_t>(frameAt(length));
  const auto gap = static_cast<std::size_t>(frameAt(milliseconds(10)));
  std::vector<std::int16_t> expected(tone + gap + tone, 0);
  fillSquareWave(1000, 0, std::span(expected).first(tone));
  fillSquareWave(750, 0, std::span(expected).subspan(tone + gap));
  EXPECT_EQ(readSamples("gap.raw"), expected);
}

TEST(AlsaSpeakerTest, NeverTakesMoreThanTheDeviceHasRoomFor) {
  // A minute-long tone does not wait for the device: what does not fit
  // into its buffer (a quarter of a second) is dropped.
  ScratchDir dir;
  VirtualClock clock;
  {
    AlsaSpeaker speaker(clock, "file:FILE=long.raw,FORMAT=raw");
    ASSERT_TRUE(speaker.canSound());
    speaker.play(1000, Nanos{0}, seconds(60));
  }
  const auto samples = readSamples("long.raw");
  EXPECT_GT(samples.size(), 0u);
  EXPECT_LE(samples.size(), static_cast<std::size_t>(kSampleRate));
}

}  // namespace
}  // namespace kestrin
