#include "program/error_trap.h"

#include <cstring>
#include <string>

#include "basic/basic_error.h"
#include "basic/error_names.h"
#include "basic/trap_lines.h"
#include "program/chime.h"
#include "program/program.h"

namespace kestrin {
namespace {

constexpr std::string_view kThankYou = " \xFE Thank you for using KESTRIN! \xFE ";
const std::string kBlankRow(Screen::kCols, ' ');

// A number as printNumber writes it: the sign place, the digits, a blank.
std::string numberForm(int value) {
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  return (value < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

}  // namespace

std::string failureWords(const BasicError& error, int lineNumber, std::string_view sourceInWork) {
  std::string words = !error.fileName().empty() ? error.fileName() : std::string(sourceInWork);
  if (!words.empty()) words += ": ";
  words += error.systemError() != 0 ? std::string(std::strerror(error.systemError()))
                                    : std::string(errorName(error.errorNumber()));
  words += " (error " + std::to_string(error.errorNumber()) + " at line " +
           std::to_string(lineNumber) + ")";
  return words;
}

void reportFailure(Program& program, std::string_view file, std::string_view reason) {
  program.exitStatus = 1;
  std::string words(file);
  words += ": ";
  words += reason;
  if (program.run.count > 0) program.run.failures.push_back(words);
  program.report.closingLine(words);
}

void endRunOrSource(Program& program) {
  if (program.severalSources) throw SourceGivenUp{};
  sayFarewell(program);
}

void onRuntimeError(Program& program, int errorNumber, int lineNumber) {
  onRuntimeError(program, BasicError(errorNumber), lineNumber);
}

void onRuntimeError(Program& program, const BasicError& error, int lineNumber) {
  showRuntimeError(program, error, lineNumber);
  sayFarewell(program);
}

void showRuntimeError(Program& program, const BasicError& error, int lineNumber) {
  // No numbered stretch here: a failure while the trap's own message is
  // shown is not trapped again; runProgram then ends at once.
  Console& console = program.console;
  const int errorNumber = error.errorNumber();
  program.exitStatus = 1;
  const std::string words = failureWords(error, lineNumber, program.state.entry);
  program.report.closingLine(words);
  if (!error.fileName().empty()) program.filesNamedByTrap.push_back(error.fileName());
  if (program.run.count > 0) program.run.failures.push_back(words);
  // In a run on one screen the failure is told by the run's summary.
  if (inQuietRun(program)) return;
  playChime(console, 0.6f);
  console.locate(20, 2);
  console.print("An error has occurred: #");
  console.printNumber(errorNumber);
  console.print(" at line ");
  console.printNumber(lineNumber);
  console.newLine();
  std::string text = "An error has occurred: #" + numberForm(errorNumber) +
                     " at line " + numberForm(lineNumber);
  text.pop_back();  // the blank after the line number
  program.report.message(text);
  console.pause(3);
}

void showErrorNotice(Program& program, std::string_view message, AfterNotice after) {
  Console& console = program.console;
  atLine(trap_line::kNotice, [&] {
    // In a run on one screen no source has a chime or a pause of its own,
    // a refused name neither: the run's summary tells it.
    const bool quiet = inQuietRun(program);
    if (program.state.displayMode == "C") console.setColor(14);
    if (!quiet) playChime(console, 0.3f);
    console.locate(18, 2);
    console.print("Error Located: ");
    console.printLine(message);
    program.report.message("Error Located: " + std::string(message));
    if (!quiet) console.pause(2);
    if (after == AfterNotice::AskAgain) {
      program.state.badName = 1;
      return;
    }
    program.exitStatus = 1;
    endRunOrSource(program);
  });
}

void sayFarewell(Program& program) {
  Console& console = program.console;
  const bool colour = program.state.displayMode == "C";
  atLine(trap_line::kFarewell, [&] {
    // The line end after row 24 scrolls rows 1 to 24 up by one.
    for (int row = 13; row <= 24; ++row) {
      console.locate(row, 1);
      console.printLine(kBlankRow);
    }
    playChime(console, 0.08f);
    if (colour) console.setColor(1, 7);
    const std::string bandRow(kThankYou.size(), ' ');
    console.locate(17, 20);
    console.printLine(bandRow);
    console.locate(19, 20);
    console.printLine(bandRow);
    console.locate(18, 20);
    for (char c : kThankYou) {
      if (colour) console.setColor(9, 7);
      console.print(std::string_view(&c, 1));
    }
    // The shell gets its usual colours back, on either display.
    console.setColor(7, 0);
    console.resetDisplayMode();
    console.locate(24, 1);
    console.print(kBlankRow);
    console.locate(23, 1);
    console.print(kBlankRow);
    console.locate(23, 1);
  });
  // The end, still in this procedure's stretch; written out here because
  // the compiler cannot see that a stretch never returns.
  try {
    console.endProgram(program.exitStatus);
  } catch (BasicError& e) {
    e.claimLine(100);
    throw;
  }
}

}  // namespace kestrin
