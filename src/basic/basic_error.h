// Failures and the end of the program travel as exceptions.
//
// A failing file, console or text operation throws BasicError with its
// error number (5 "Illegal function call", 53 "File not found", ...).
// The operation itself does not know which statement of the program it
// serves, so the line number is stamped on the way out: every numbered
// stretch of a procedure runs inside atLine(), and the innermost stretch
// that sees the error first gives it its line number.  The one trap in
// runProgram then reports both numbers.
//
// ProgramEnd is not an error: endProgram throws it so that the whole call
// stack unwinds (files closed, terminal restored by destructors) before
// main() returns the exit status.  It never derives from BasicError, so no
// atLine() stretch can catch it.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace kestrin {

class BasicError : public std::exception {
 public:
  explicit BasicError(int errorNumber) : errorNumber_(errorNumber) {}
  // A failure of the system: `systemError` is the errno value that the
  // failing call gave (0 when it gave none).
  BasicError(int errorNumber, int systemError)
      : errorNumber_(errorNumber), systemError_(systemError) {}

  int errorNumber() const { return errorNumber_; }
  // The system's reason (an errno value); 0 when the error is Kestrin's
  // own finding (a file already open, a line too long).
  int systemError() const { return systemError_; }
  // The file the failing operation was working on, as the user names it;
  // empty until the operation that knows it has claimed the error.  The
  // innermost claim counts, as for the line number.
  const std::string& fileName() const { return fileName_; }
  void claimFile(std::string name) {
    if (fileName_.empty()) fileName_ = std::move(name);
  }
  // 0 until a numbered stretch has claimed the error.
  int lineNumber() const { return lineNumber_; }
  void claimLine(int line) {
    if (lineNumber_ == 0) lineNumber_ = line;
  }

  const char* what() const noexcept override { return "BASIC run-time error"; }

 private:
  int errorNumber_;
  int systemError_ = 0;
  int lineNumber_ = 0;
  std::string fileName_;
};

// BASIC's error 7, "Out of memory": what memory that runs out becomes.
inline constexpr int kOutOfMemory = 7;

// Runs f as the numbered stretch `line`: an error raised inside it that no
// inner stretch has claimed yet is reported with this line number.
// Memory that runs out inside it (std::bad_alloc) is BASIC's error 7 of
// this stretch, and goes to the trap as any error does.
template <class F>
decltype(auto) atLine(int line, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (BasicError& e) {
    e.claimLine(line);
    throw;
  } catch (const std::bad_alloc&) {
    BasicError outOfMemory(kOutOfMemory);
    outOfMemory.claimLine(line);
    throw outOfMemory;
  }
}

// Thrown by Console::endProgram.  `signal` is non-zero when the program
// ends because of a terminating signal: main() then re-raises it so the
// parent sees the usual cause of death.  `lastWords` are what main()
// says on standard error once the terminal is given back, one line each
// after "kestrin: " (a file left incomplete, a store that failed).
// `programFailed`: the program itself ended with a failure it showed on
// the screen (status 1 from the trap, a notice, a routine not found), as
// opposed to a failure of the end that came after it.
struct ProgramEnd {
  int exitStatus = 0;
  int signal = 0;
  std::vector<std::string> lastWords{};
  bool programFailed = false;
};

}  // namespace kestrin
