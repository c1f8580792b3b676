#include "program/chime.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/tone_timing.h"
#include "support/fake_devices.h"

namespace kestrin {
namespace {

using testing::FakeConsole;

TEST(ChimeTest, ChimeSoundsBackToBack) {
  FakeConsole f;
  playChime(f.console, 0.5f);
  const int hz[] = {1000, 750, 1400, 1050, 1800, 1350, 2200, 1650};
  const Nanos length = stepsToNanos(16);
  const Nanos kStep = stepsToNanos(1);
  ASSERT_EQ(f.speaker.tones.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(f.speaker.tones[i].hz, hz[i]);
    EXPECT_EQ(f.speaker.tones[i].start, i * length);
    EXPECT_EQ(f.speaker.tones[i].length, length);
  }
  EXPECT_EQ(f.clock.now(), 7 * length - kStep);
}

}  // namespace
}  // namespace kestrin
