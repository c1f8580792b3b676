// The chime that accompanies titles, messages and the farewell.
#pragma once

namespace kestrin {

class Console;

// For k = 10, 14, 18, 22: a tone of k x 100 Hz, then one of k x 75 Hz,
// each `durationTicks` clock ticks long (18.2 ticks a second).  Returns
// once its last tone has begun.  Error trap line 1500.
void playChime(Console& console, float durationTicks);

}  // namespace kestrin
