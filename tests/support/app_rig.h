// A program on fake devices in a scratch directory, for driving the
// title, the menu, the trap and the whole driver: a display that keeps
// every screen it was asked to show (so that a message can be seen after
// the title has replaced it), real file channels, and a report that
// remembers what the batch form would say.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/basic_error.h"
#include "support/program_rig.h"

namespace kestrin::testing {

// Keeps the screen at every flush (before every wait, and at the end).
// Can also fail like a console operation: the first time a change puts
// the text of a planned failure on the screen at its place, that write
// raises BasicError with the failure's error number; later writes of the
// same text go through.
class ScreenLog : public Display {
 public:
  void changed(const Screen& screen, const CursorState&) override;
  void flush(const Screen& screen, const CursorState& cursor) override;
  void beep() override {}

  void failOnce(int error, int row, int col, std::string text) {
    failures_.push_back({error, row, col, std::move(text)});
  }

  // The last kept screen that shows `text` at (row, col).
  const Screen* lastShowing(int row, int col, std::string_view text) const;

  std::vector<Screen> screens;
  CursorState lastCursor;

 private:
  struct Failure {
    int error;
    int row;
    int col;
    std::string text;
  };
  std::vector<Failure> failures_;
};

struct AppRig : ProgramRig<ScreenLog> {
  explicit AppRig(bool monochrome = false) : ProgramRig(monochrome) {}

  // Runs `step` and returns the end it came to, or nothing when it
  // returned without ending the program.
  std::optional<ProgramEnd> run(const std::function<void()>& step);
};

// The plain text of a source file: the lines joined with CR LF.
std::string sourceText(std::initializer_list<std::string_view> lines);

}  // namespace kestrin::testing
