#include "extract/extraction_record.h"

#include "extract/routine_names.h"

namespace kestrin {

void ExtractionRecord::start(std::string_view sourceName) {
  source_ = foldedName(sourceName);
  written_.clear();
  nextNumber_.clear();
  existing_.clear();
  existingKnown_ = false;
}

void ExtractionRecord::knowExisting(const std::vector<std::string>& names) {
  for (const std::string& name : names) existing_.insert(foldedName(name));
  existingKnown_ = true;
}

bool ExtractionRecord::mayExist(std::string_view fileName) const {
  return !existingKnown_ || existing_.contains(foldedName(fileName));
}

bool ExtractionRecord::isTaken(std::string_view fileName) const {
  const std::string folded = foldedName(fileName);
  return folded == source_ || written_.contains(folded);
}

void ExtractionRecord::recordWritten(std::string_view fileName) {
  written_.insert(foldedName(fileName));
}

int ExtractionRecord::firstNumberFor(std::string_view bareName) const {
  auto found = nextNumber_.find(foldedName(bareName));
  return found == nextNumber_.end() ? 2 : found->second;
}

void ExtractionRecord::recordNumberUsed(std::string_view bareName, int number) {
  nextNumber_[foldedName(bareName)] = number + 1;
}

}  // namespace kestrin
