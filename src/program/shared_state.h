// The one record of the values that the program's procedures share.
// runProgram creates it with every string empty and every integer 0 and
// owns it until the end; the procedures communicate only through it.
#pragma once

#include <cstdint>
#include <string>

namespace kestrin {

struct SharedState {
  std::string displayMode;     // "C" colour display, "M" monochrome
  std::string entry;           // the source file name being worked on
  std::string candidateName;   // the copy of entry under validation
  std::string commandTail;     // upper case, trimmed; then its file part
  std::string targetName;      // routine named on the command line
  std::string currentLine;     // the line last read; scratch text
  std::string outputName;      // file name of the routine file in work
  std::string kindLabel;       // "SUB", "FNCT", "CTOR", ... in the screen listing
  std::int16_t routineCount = 0;
  std::int16_t inputChannel = 0;
  std::int16_t outputChannel = 0;
  std::int16_t listToScreen = 0;
  std::int16_t badName = 0;
  std::int16_t fileFound = 0;
  // 1 when entry names its file exactly as given on the command line (a
  // path, or a name the source name rules would refuse), not by them.
  std::int16_t sourceAsGiven = 0;
};

}  // namespace kestrin
