// How long a test waits for a call that may hang (an open that waits for
// a pipe's writer, say) before it takes the call for hung and frees it.
// Far beyond what the call takes on any machine, however slow or loaded:
// only a hang reaches it.
#pragma once

#include <chrono>

namespace kestrin::testing {

inline constexpr std::chrono::seconds kHangDeadline{60};

}  // namespace kestrin::testing
