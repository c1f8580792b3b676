// The names of the run-time errors that Kestrin can report, as BASIC
// names them ("Disk full" for 61), for a message that has no reason of
// the system's to give.
#pragma once

#include <string_view>

namespace kestrin {

// The name of error `errorNumber`; "Unprintable error" for a number
// that has none.
constexpr std::string_view errorName(int errorNumber) {
  switch (errorNumber) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 14: return "Out of string space";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

}  // namespace kestrin
