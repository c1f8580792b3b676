#include "extract/progress_row.h"

#include <string_view>

#include "program/program.h"

namespace kestrin {

namespace {
constexpr std::string_view kCutMark = "...";
}  // namespace

std::string shownSourceName(std::string_view name, std::size_t room) {
  // However little room is left, the end of the name is shown.
  room = std::max(room, kCutMark.size() + 8);
  if (name.size() <= room) return std::string(name);
  std::string shown(kCutMark);
  shown += name.substr(name.size() - (room - kCutMark.size()));
  return shown;
}

std::string progressLabel(const Program& program, const std::string& name) {
  if (!inQuietRun(program)) return shownSourceName(name);
  const std::string count =
      std::to_string(program.run.position) + " of " + std::to_string(program.run.count) + ": ";
  return count + shownSourceName(name, kLongestShownName - count.size());
}

void showProcessing(Program& program, const std::string& name) {
  Console& console = program.console;
  const bool colour = program.state.displayMode == "C";
  console.locate(kProgressRow, 1);
  console.printLine(std::string(Screen::kCols, ' '));
  if (colour) console.setColor(10);
  console.locate(kProgressRow, 1);
  std::string text(kProcessing);
  text += progressLabel(program, name);
  console.printLine(text);
}

void showWaitingForDirectory(Program& program) {
  Console& console = program.console;
  if (!console.isInteractive()) return;
  constexpr std::string_view kWaiting = "Waiting for another run to finish writing into ";
  const std::string dir = program.files.output().shown("");
  std::string text(kWaiting);
  text += dir.empty() ? std::string("this directory") : shownSourceName(dir, Screen::kCols - kWaiting.size() - 1);
  const bool colour = program.state.displayMode == "C";
  if (colour) console.setColor(14);
  console.locate(kProgressRow + 1, 1);
  console.printLine(text);
  console.showNow();
}

void clearWaitingForDirectory(Program& program) {
  Console& console = program.console;
  if (!console.isInteractive()) return;
  console.locate(kProgressRow + 1, 1);
  console.printLine(std::string(Screen::kCols, ' '));
  if (program.state.displayMode == "C") console.setColor(10);
  console.locate(kProgressRow + 1, 1);
}

void drawProgressDotAnew(Console& console, int colour, int column) {
  console.setColor(colour);
  console.locate(kProgressRow, column);
  console.printLine(".");
}

void clickForRoutine(Console& console) {
  console.tone(5000, 0.06f);
  console.tone(7000, 0.06f);
}

}  // namespace kestrin
