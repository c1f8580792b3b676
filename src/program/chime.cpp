#include "program/chime.h"

#include "basic/basic_error.h"
#include "basic/trap_lines.h"
#include "console/console.h"

namespace kestrin {

void playChime(Console& console, float durationTicks) {
  atLine(trap_line::kChime, [&] {
    for (int k = 10; k <= 22; k += 4) {
      console.tone(k * 100, durationTicks);
      console.tone(k * 75, durationTicks);
    }
  });
}

}  // namespace kestrin
