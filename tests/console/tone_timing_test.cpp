#include "console/tone_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "basic/basic_error.h"

namespace kestrin {
namespace {

using std::chrono::microseconds;

TEST(ToneTimingTest, DurationsTheProgramUses) {
  struct Case {
    float ticks;
    int units;
    int steps;
    long micros;  // length of the tone, to the microsecond
  };
  const Case cases[] = {
      {0.06f, 1, 1, 1716},   {0.08f, 2, 3, 5149},   {0.1f, 2, 3, 5149},
      {0.2f, 4, 6, 10298},   {0.3f, 7, 10, 17164},  {0.5f, 11, 16, 27462},
      {0.6f, 13, 19, 32612}, {0.7f, 15, 22, 37761},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    const int units = toneUnits(c.ticks);
    EXPECT_EQ(units, c.units);
    EXPECT_EQ(toneSteps(units), c.steps);
    EXPECT_EQ(std::chrono::duration_cast<microseconds>(stepsToNanos(toneSteps(units))).count(),
              c.micros);
  }
}

TEST(ToneTimingTest, UnitsRoundHalvesToEvenAndStopAt65535) {
  struct Case {
    float ticks;
    int units;
  };
  const Case cases[] = {
      {0.0f, 0},
      {0.02f, 0},        // 0.44: below 1/44 tick sounds nothing
      {0.25f, 6},        // 5.5 -> 6
      {0.75f, 16},       // 16.5 -> 16
      {1.0f, 22},
      {2978.75f, 65532},  // 65532.5 -> 65532
      {3000.0f, 65535},   // 66000, capped
      {65535.4f, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(toneUnits(c.ticks), c.units);
  }
  EXPECT_EQ(toneSteps(65535), 65535);
  EXPECT_EQ(toneSteps(43690), 65535);
  EXPECT_EQ(toneSteps(43689), 65533);
}

TEST(ToneTimingTest, RefusedDurationsRaiseError5) {
  const float refused[] = {-1.0f, -0.01f, 65535.5f, 70000.0f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  for (float ticks : refused) {
    SCOPED_TRACE(ticks);
    try {
      toneUnits(ticks);
      ADD_FAILURE() << "accepted";
    } catch (const BasicError& e) {
      EXPECT_EQ(e.errorNumber(), 5);
    }
  }
}

TEST(ToneTimingTest, RoundHalfEven) {
  EXPECT_EQ(roundHalfEven(2.5), 2);
  EXPECT_EQ(roundHalfEven(3.5), 4);
  EXPECT_EQ(roundHalfEven(-2.5), -2);
  EXPECT_EQ(roundHalfEven(2.4999), 2);
  EXPECT_EQ(roundHalfEven(65535.5), 65536);
  EXPECT_EQ(roundHalfEven(-3.5), -4);
  EXPECT_EQ(roundHalfEven(0.5), 0);
  // The largest odd whole number a double holds with a half beside it.
  EXPECT_EQ(roundHalfEven(4503599627370495.5), 4503599627370496.0);
}

TEST(ToneTimingTest, Frequencies) {
  EXPECT_TRUE(toneFrequencyAccepted(0));
  EXPECT_TRUE(toneFrequencyAccepted(37));
  EXPECT_TRUE(toneFrequencyAccepted(32767));
  EXPECT_FALSE(toneFrequencyAccepted(36));
  EXPECT_FALSE(toneFrequencyAccepted(1));
  EXPECT_FALSE(toneFrequencyAccepted(-1000));
  EXPECT_FALSE(toneFrequencyAccepted(32768));
}

TEST(ToneTimingTest, PauseTicks) {
  struct Case {
    std::int32_t seconds;
    std::int64_t ticks;
  };
  const Case cases[] = {{1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {8, 146}, {10, 182}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(pauseTicks(c.seconds), c.ticks);
  }
  EXPECT_EQ(pauseTicks(0), std::nullopt);
  EXPECT_EQ(pauseTicks(-3), std::nullopt);
  // The largest pause neither overflows nor loses its length.
  const std::int64_t longest = *pauseTicks(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(longest, 18LL * 2147483647 + 429496729);  // MOD 5 is 2
  const double seconds = std::chrono::duration<double>(ticksToNanos(longest)).count();
  EXPECT_NEAR(seconds, longest * 65536.0 / 1193180.0, 1e-3);
}

TEST(ToneTimingTest, TicksAndSteps) {
  // 1193180 timer counts make a second: 1193180 / 65536 ticks, and 32
  // steps to the tick.
  EXPECT_EQ(ticksToNanos(1).count(), 54925493);
  EXPECT_EQ(stepsToNanos(32).count(), 54925493);
  EXPECT_EQ(ticksToNanos(59659).count(), 3276800000000);
}

}  // namespace
}  // namespace kestrin
