// The program's clock in real life: the monotonic clock of the machine,
// which neither jumps with the time of day nor stops for anything.
#pragma once

#include "console/devices.h"

namespace kestrin {

class SystemClock : public Clock {
 public:
  Nanos now() override;
  void sleepUntil(Nanos when) override;
};

}  // namespace kestrin
