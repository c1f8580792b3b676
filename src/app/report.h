// What the batch form tells its caller instead of drawing.
//
// Run as a plain command (standard input or output not a terminal),
// Kestrin draws nothing; standard output gets the name of every routine
// file written, one a line, and standard error the messages the screen
// would have shown.  On a terminal those two calls do nothing.
//
// A closing line is Kestrin's own word to the shell, beginning
// "kestrin: ", such as why a name was refused: the batch form writes it
// to standard error at once, a terminal run keeps it until the terminal
// is given back and main() writes it below the last screen.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class Report {
 public:
  virtual ~Report() = default;
  // A routine file was created, under this name.
  virtual void routineFile(std::string_view name) = 0;
  // A message the screen shows: the summary, a notice, the trap's line.
  virtual void message(std::string_view text) = 0;
  // A line for standard error, once the screen is done with.
  virtual void closingLine(std::string_view) {}
  // A line of the listing for scripts (kestrin --list), for standard output.
  virtual void listedRoutine(std::string_view) {}
};

class SilentReport : public Report {
 public:
  void routineFile(std::string_view) override {}
  void message(std::string_view) override {}
};

// The batch form's report: routine file names and listing lines to `out`,
// messages to `err`, each as one plain line, the messages after
// `messagePrefix` ("kestrin: " for the listing for scripts).
class StreamReport : public Report {
 public:
  StreamReport(std::FILE* out, std::FILE* err, std::string_view messagePrefix = {})
      : out_(out), err_(err), messagePrefix_(messagePrefix) {}
  void routineFile(std::string_view name) override { line(out_, name); }
  void message(std::string_view text) override {
    std::fwrite(messagePrefix_.data(), 1, messagePrefix_.size(), err_);
    line(err_, text);
  }
  void closingLine(std::string_view text) override { line(err_, text); }
  void listedRoutine(std::string_view text) override { line(out_, text); }

 private:
  static void line(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
  }
  std::FILE* out_;
  std::FILE* err_;
  std::string messagePrefix_;
};

// A terminal run's report: nothing goes out while the screen is in use;
// the closing lines wait for main() to write them after the restore.
class ClosingLines : public Report {
 public:
  void routineFile(std::string_view) override {}
  void message(std::string_view) override {}
  void closingLine(std::string_view text) override { lines_.emplace_back(text); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace kestrin
