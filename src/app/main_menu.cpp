#include "app/main_menu.h"

#include <string>
#include <string_view>

#include "app/directory_listing.h"
#include "app/source_name.h"
#include "basic/basic_error.h"
#include "basic/basic_text.h"
#include "basic/trap_lines.h"
#include "program/chime.h"
#include "program/error_trap.h"
#include "program/program.h"
#include "program/title_screen.h"

namespace kestrin {
namespace {

// Code page 437 box drawing: ╓ ─ ╖ ║ ╙ ╜.
constexpr char kTopLeft = '\xD6';
constexpr char kLine = '\xC4';
constexpr char kTopRight = '\xB7';
constexpr char kSide = '\xBA';
constexpr char kBottomLeft = '\xD3';
constexpr char kBottomRight = '\xBD';

constexpr std::string_view kPrompt =
    "Enter Basic Program File Name to Print Subs & Functions: ";
constexpr std::string_view kBlankError = "Error: Wrong or no filename given";

// How a pass of the menu ends when it does not end the program.
enum class PassEnd { kAccepted, kAfresh };

class MenuPass {
 public:
  explicit MenuPass(Program& program)
      : program_(program),
        state_(program.state),
        console_(program.console),
        colour_(program.state.displayMode == "C") {}

  PassEnd run() {
    state_.listToScreen = 0;
    state_.badName = 0;
    setColour(10);
    if (state_.commandTail.empty()) {
      showMenu();
      setColour(14);
      // Keys typed during an earlier message's pause must not answer;
      // the prompt shows only once they are gone.
      console_.discardKeys();
      state_.entry = console_.inputLine();
      // The answer is judged exactly as typed.
      if (state_.entry.empty()) return listFilesAndStartAfresh();
      if (state_.entry == "q" || state_.entry == "Q") sayFarewell(program_);
    }
    clearMenuRows();
    if (state_.entry == "l" || state_.entry == "L") {
      setColour(11);
      console_.locate(15, 1);
      console_.printLine(" Enter filename to list subs & functions to screen,");
      console_.locate(17, 1);
      console_.print(" or [ENTER] to list files: ");
      setColour(14);
      state_.entry = console_.inputLine();  // keys typed ahead stay
      showTitle(program_);
      state_.listToScreen = 1;
      if (state_.entry.empty()) return listFilesAndStartAfresh();
    }
    return checkName();
  }

 private:
  void setColour(int foreground) {
    if (colour_) console_.setColor(foreground);
  }

  void showChoice(int row, int col, std::string_view key, std::string_view text,
                  bool lineEnd) {
    console_.locate(row, col);
    setColour(14);
    console_.print(key);
    setColour(10);
    if (lineEnd)
      console_.printLine(text);
    else
      console_.print(text);
  }

  void showMenu() {
    showChoice(14, 4, "<ENTER> -", "  list files in this area", true);
    showChoice(16, 10, "Q - ", " quit Kestrin program", true);
    showChoice(18, 10, "L - ", " list the subs & functions of a .bas file to screen", false);
    setColour(11);
    const std::string line(74, kLine);
    console_.locate(13, 2);
    console_.printLine(kTopLeft + line + kTopRight);
    for (int row = 14; row <= 18; ++row) {
      console_.locate(row, 2);
      console_.printLine(std::string(1, kSide));
      console_.locate(row, 77);
      console_.printLine(std::string(1, kSide));
    }
    console_.locate(19, 2);
    console_.printLine(kBottomLeft + line + kBottomRight);
    setColour(10);
    console_.locate(21, 4);
    console_.print(kPrompt);
  }

  // Rows 13 to 22 blanked; the cursor ends at the start of row 23.
  void clearMenuRows() {
    const std::string blankRow(Screen::kCols, ' ');
    for (int row = 13; row <= 22; ++row) {
      console_.locate(row, 1);
      console_.printLine(blankRow);
    }
  }

  PassEnd listFilesAndStartAfresh() {
    listSourceFiles(program_);
    showTitle(program_);
    return PassEnd::kAfresh;
  }

  PassEnd checkName() {
    state_.entry = trimmedBlanks(lowerCased(state_.entry));
    if (state_.entry.find(' ') != std::string::npos) {
      // In the colour in force: 14 after the main prompt, 9 after the
      // listing prompt (left by the title), 10 for the command tail.
      console_.print(" " + std::string(kBlankError) + " ");
      program_.report.message(kBlankError);
      if (!state_.commandTail.empty())
        reportFailure(program_, state_.entry, kBlankError.substr(kBlankError.find(' ') + 1));
      return refuse(0.2f);
    }
    if (state_.entry.find(".bas") == std::string::npos) {
      if (state_.entry.size() < 9)
        state_.entry += ".bas";
      else
        refuseName("Unacceptable filename: Read documentation", AfterNotice::EndProgram);
    }
    state_.candidateName = state_.entry;
    validateSourceName(program_);
    // The notice "Bad File Name" has been shown and paused already.  A
    // name from the command tail ends the run, which then says why.
    if (state_.badName == 1) {
      if (!state_.commandTail.empty()) tellRefusal(program_, state_.entry, "Bad File Name");
      return startAfreshOrEnd();
    }
    if (state_.fileFound == 0) {
      setColour(12);
      console_.print("  Error: ");
      const std::string missing = state_.entry + " does not exist in this directory";
      console_.printLine(missing);
      program_.report.message("Error: " + missing);
      if (!state_.commandTail.empty())
        reportFailure(program_, state_.entry, "does not exist in this directory");
      return refuse(0.2f);
    }
    return PassEnd::kAccepted;
  }

  PassEnd refuse(float chime) {
    if (!inQuietRun(program_)) {
      playChime(console_, chime);
      console_.pause(2);
    }
    return startAfreshOrEnd();
  }

  // A typed name may be typed again; a name from the command tail would
  // come back unchanged on every pass, so the program ends instead.
  // A notice that ends the program, and its words for the shell.
  void refuseName(std::string_view message, AfterNotice after) {
    tellRefusal(program_, state_.entry, message);
    showErrorNotice(program_, message, after);
  }

  PassEnd startAfreshOrEnd() {
    if (!state_.commandTail.empty()) {
      program_.exitStatus = 1;
      endRunOrSource(program_);
    }
    showTitle(program_);
    return PassEnd::kAfresh;
  }

  Program& program_;
  SharedState& state_;
  Console& console_;
  bool colour_;
};

}  // namespace

void runMainMenu(Program& program) {
  atLine(trap_line::kMainMenu, [&] {
    while (MenuPass(program).run() != PassEnd::kAccepted) {
    }
  });
}

}  // namespace kestrin
