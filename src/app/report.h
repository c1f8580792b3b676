// What the batch form tells its caller instead of drawing.
//
// Run as a plain command (standard input or output not a terminal),
// Kestrin draws nothing; standard output gets the name of every routine
// file written, one a line, and standard error the messages the screen
// would have shown.  On a terminal both calls do nothing.
#pragma once

#include <string_view>

namespace kestrin {

class Report {
 public:
  virtual ~Report() = default;
  // A routine file was created, under this name.
  virtual void routineFile(std::string_view name) = 0;
  // A message the screen shows: the summary, a notice, the trap's line.
  virtual void message(std::string_view text) = 0;
};

class SilentReport : public Report {
 public:
  void routineFile(std::string_view) override {}
  void message(std::string_view) override {}
};

}  // namespace kestrin
