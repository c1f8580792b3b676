// A whole program on fake devices in a scratch directory: the console on a
// virtual clock, a scripted keyboard and a recording speaker, real file
// channels on a disk that fails when a test says so, and a report that remembers what the batch form would say.
// Each test area brings the display that keeps what it needs to look at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "basic/basic_error.h"
#include "console/console.h"
#include "files/file_channels.h"
#include "program/program.h"
#include "program/report.h"
#include "support/fake_devices.h"
#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace kestrin::testing {

class RecordingReport : public Report {
 public:
  void routineFile(std::string_view name) override { files.emplace_back(name); }
  void message(std::string_view text) override { messages.emplace_back(text); }
  void closingLine(std::string_view text) override { closingLines.emplace_back(text); }
  void listedRoutine(std::string_view text) override { listed.emplace_back(text); }
  void scriptNote(std::string_view text) override { notes.emplace_back(text); }
  std::vector<std::string> notes;
  std::vector<std::string> files;
  std::vector<std::string> listed;
  std::vector<std::string> messages;
  std::vector<std::string> closingLines;
};

template <class DisplayType>
struct ProgramRig {
  explicit ProgramRig(bool monochrome = false, bool interactive = true)
      : keyboard(clock),
        console({display, keyboard, speaker, clock}, monochrome, interactive),
        files(console, disk),
        program{SharedState{}, console, files, report} {
    program.state.displayMode = monochrome ? "M" : "C";
  }

  const Screen& screen() const { return console.screen(); }

  // Members in the order they must be made: the scratch directory is the
  // current directory before any file is touched.
  ScratchDir dir;
  VirtualClock clock;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  DisplayType display;
  // The real disk, unless a test plans a failure of one of its calls.
  FaultyDisk disk;
  Console console;
  FileChannels files;
  RecordingReport report;
  Program program;
};

}  // namespace kestrin::testing
