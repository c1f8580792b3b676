// The arithmetic of tones and pauses on the PC's clock.
//
// The PC timer runs at 1 193 180 Hz.  The clock ticks every 65536 timer
// counts (18.2 ticks a second) and the tone player counts in steps of
// 2048 timer counts, 1/32 of a tick.  Tone durations come in ticks as a
// single-precision real; they are turned into 1/22 tick units n, and a
// tone then sounds for n + n/2 steps.
#pragma once

#include <cstdint>
#include <optional>

#include "console/devices.h"

namespace kestrin {

// x taken to the nearest whole number, halves to the even one (2.5 -> 2,
// 3.5 -> 4), whatever the floating-point rounding mode.
double roundHalfEven(double x);

// The units n of a tone of `durationTicks`: 22 x duration to the nearest
// whole number (halves to even), at most 65535.  Raises error 5 for a
// negative duration, one that is not a number, and one that comes to
// 65536 ticks or more.  0 for a duration of 0 (or below 1/44 tick).
int toneUnits(float durationTicks);

// The length in steps of a tone of n units: n + n/2, at most 65535.
int toneSteps(int units);

// Frequencies `tone` plays: 0 (a silent tone) and 37 to 32767 Hz.
bool toneFrequencyAccepted(int hz);

// A time span of `steps` tone steps (2048 / 1193180 s each) or of `ticks`
// clock ticks (65536 / 1193180 s each), rounded down to whole nanoseconds.
Nanos stepsToNanos(std::int64_t steps);
Nanos ticksToNanos(std::int64_t ticks);

// The time limit of a pause of `seconds`, in clock ticks:
// 18 x s + s/5, plus 1 when s MOD 5 is 3 or 4.  No limit (std::nullopt)
// for 0 or fewer seconds: such a pause waits for a key alone.
std::optional<std::int64_t> pauseTicks(std::int32_t seconds);

}  // namespace kestrin
