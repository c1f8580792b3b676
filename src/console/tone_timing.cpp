#include "console/tone_timing.h"

#include <cmath>

#include "basic/basic_error.h"

namespace kestrin {
namespace {

// Nanoseconds per timer count are 10^9 / 1193180; both spans below are
// kept as exact fractions over 59659 (= 1193180 / 20) so that long pauses
// neither overflow nor drift.
constexpr std::int64_t kDenominator = 59659;
constexpr std::int64_t kStepNumerator = 2048LL * 50'000'000;   // 2048e9 / 20
constexpr std::int64_t kTickNumerator = 65536LL * 50'000'000;  // 65536e9 / 20

Nanos fraction(std::int64_t count, std::int64_t numerator) {
  const std::int64_t whole = numerator / kDenominator;
  const std::int64_t rest = numerator % kDenominator;
  return Nanos{count * whole + count * rest / kDenominator};
}

constexpr int kMaxUnits = 65535;
constexpr double kDurationLimit = 65536;  // ticks, after rounding

}  // namespace

double roundHalfEven(double x) {
  const double below = std::floor(x);
  const double fractionPart = x - below;
  if (fractionPart > 0.5) return below + 1;
  if (fractionPart < 0.5) return below;
  // Even when half of it is whole (halving a double is exact): no call
  // to fmod, the one function of the maths library the program used, so
  // that the batch form loads the C library alone.
  return std::floor(below / 2) * 2 == below ? below : below + 1;
}

int toneUnits(float durationTicks) {
  const double duration = durationTicks;
  if (!(duration >= 0)) throw BasicError(5);  // negative, or not a number
  if (roundHalfEven(duration) >= kDurationLimit) throw BasicError(5);
  const double units = roundHalfEven(22.0 * duration);
  return units >= kMaxUnits ? kMaxUnits : static_cast<int>(units);
}

int toneSteps(int units) {
  const int steps = units + units / 2;
  return steps > kMaxUnits ? kMaxUnits : steps;
}

bool toneFrequencyAccepted(int hz) { return hz == 0 || (hz >= 37 && hz <= 32767); }

Nanos stepsToNanos(std::int64_t steps) { return fraction(steps, kStepNumerator); }

Nanos ticksToNanos(std::int64_t ticks) { return fraction(ticks, kTickNumerator); }

std::optional<std::int64_t> pauseTicks(std::int32_t seconds) {
  if (seconds <= 0) return std::nullopt;
  const std::int64_t s = seconds;
  const std::int64_t rest = s % 5;
  return 18 * s + s / 5 + (rest == 3 || rest == 4 ? 1 : 0);
}

}  // namespace kestrin
