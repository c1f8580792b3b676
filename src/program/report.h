// What the batch form tells its caller instead of drawing.
//
// Run as a plain command (standard input or output not a terminal),
// Kestrin draws nothing; standard output gets the name of every routine
// file written, one a line, and standard error only what a script needs
// to know: nothing when all went well, one line for each failure.  The
// screen's own messages (the summary, the notices) are not written.
//
// A closing line is Kestrin's own word to the shell about a failure,
// "FILE: reason": the batch form writes it to standard error at once,
// "kestrin: " before it; a terminal run keeps it until the terminal is
// given back and main() writes it below the last screen.  A script note
// is a line the batch form alone writes, for what the screen has shown
// and a script would want to know although nothing failed (a source
// without routines).
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "basic/basic_text.h"
#include "files/standard_output.h"

namespace kestrin {

// Writes one message line for the shell to `to` (standard error):
// "kestrin: ", the words and a line end, every control byte of the
// words shown as "?" (printableName), so that no name in a message
// steers the terminal: every message on standard error goes through here.
inline void writeMessageLine(std::FILE* to, std::string_view words) {
  const std::string line = "kestrin: " + printableName(words) + "\n";
  std::fwrite(line.data(), 1, line.size(), to);
}

class Report {
 public:
  virtual ~Report() = default;
  // A routine file was created, under this name.
  virtual void routineFile(std::string_view name) = 0;
  // A message the screen shows: the summary, a notice, the trap's line.
  virtual void message(std::string_view text) = 0;
  // A line for standard error, once the screen is done with (without
  // the "kestrin: " that goes before it).
  virtual void closingLine(std::string_view) {}
  // A line for a script alone (without the "kestrin: " before it).
  virtual void scriptNote(std::string_view) {}
  // A line of the listing for scripts (kestrin --list), for standard output.
  virtual void listedRoutine(std::string_view) {}
};

class SilentReport : public Report {
 public:
  void routineFile(std::string_view) override {}
  void message(std::string_view) override {}
};

// The terminal form's report: nothing to say while the screen shows it
// all, but the closing lines are kept for main() to write once the
// terminal is given back.
class ScreenReport : public Report {
 public:
  void routineFile(std::string_view) override {}
  void message(std::string_view) override {}
  void closingLine(std::string_view text) override { closingLines_.emplace_back(text); }
  const std::vector<std::string>& closingLines() const { return closingLines_; }

 private:
  std::vector<std::string> closingLines_;
};

// The batch form's report: routine file names and listing lines to `out`,
// closing lines and script notes to `err`, each as one line after
// "kestrin: "; the screen's messages nowhere.  Standard output keeps the
// names byte for byte for a script reading a pipe or a file; on a
// terminal (`outIsTerminal`) their control bytes show as "?".  A failure
// to write `out` is kept and the work goes on (standard_output.h).
class StreamReport : public Report {
 public:
  StreamReport(StandardOutput& out, std::FILE* err, bool outIsTerminal = false)
      : out_(out), err_(err), outIsTerminal_(outIsTerminal) {}
  void routineFile(std::string_view name) override {
    if (outIsTerminal_)
      out_.line(printableName(name));
    else
      out_.line(name);
  }
  // The listing's fields show their control bytes as "?" wherever the
  // line goes (script_listing.h); its tabs part them.
  void listedRoutine(std::string_view text) override { out_.line(text); }
  void message(std::string_view) override {}
  void closingLine(std::string_view text) override { writeMessageLine(err_, text); }
  void scriptNote(std::string_view text) override { writeMessageLine(err_, text); }

  // Writes what `out` keeps; returns the errno of the first failure to
  // write it, or 0 when everything reached it (or a signal ended the run).
  int finishOut() { return out_.finish(); }

 private:
  StandardOutput& out_;
  std::FILE* err_;
  bool outIsTerminal_;
};

}  // namespace kestrin
