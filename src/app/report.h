// What the batch form tells its caller instead of drawing.
//
// Run as a plain command (standard input or output not a terminal),
// Kestrin draws nothing; standard output gets the name of every routine
// file written, one a line, and standard error the messages the screen
// would have shown.  On a terminal both calls do nothing.
#pragma once

#include <cstdio>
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

// The batch form's report: routine file names to `out`, messages to `err`,
// each as one plain line.
class StreamReport : public Report {
 public:
  StreamReport(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}
  void routineFile(std::string_view name) override { line(out_, name); }
  void message(std::string_view text) override { line(err_, text); }

 private:
  static void line(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
  }
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace kestrin
