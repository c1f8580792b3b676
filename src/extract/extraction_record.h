// What one extraction remembers about the routine files it writes, so
// that no routine file replaces the source file being read or a routine
// file written earlier in the same extraction.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kestrin {

class ExtractionRecord {
 public:
  // Forgets the previous extraction; `sourceName` is the file now read.
  void start(std::string_view sourceName);

  // True when `fileName` designates the source file or a routine file of
  // this extraction (letter case ignored).
  bool isTaken(std::string_view fileName) const;
  void recordWritten(std::string_view fileName);

  // The first number worth trying after a bare name (letter case
  // ignored): the numbers below it are known to be taken already.
  int firstNumberFor(std::string_view bareName) const;
  void recordNumberUsed(std::string_view bareName, int number);

 private:
  std::string source_;  // folded
  std::unordered_set<std::string> written_;  // folded file names
  std::unordered_map<std::string, int> nextNumber_;  // folded bare names
};

}  // namespace kestrin
