#include "console/chime.h"

#include "console/basic_error.h"
#include "console/console.h"

namespace kestrin {

void playChime(Console& console, float durationTicks) {
  atLine(1500, [&] {
    for (int k = 10; k <= 22; k += 4) {
      console.tone(k * 100, durationTicks);
      console.tone(k * 75, durationTicks);
    }
  });
}

}  // namespace kestrin
