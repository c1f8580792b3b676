#include "extract/extraction_record.h"

#include "app/basic_text.h"

namespace kestrin {

void ExtractionRecord::start(std::string_view sourceName) {
  source_ = lowerCased(sourceName);
  written_.clear();
  nextNumber_.clear();
}

bool ExtractionRecord::isTaken(std::string_view fileName) const {
  const std::string folded = lowerCased(fileName);
  return folded == source_ || written_.contains(folded);
}

void ExtractionRecord::recordWritten(std::string_view fileName) {
  written_.insert(lowerCased(fileName));
}

int ExtractionRecord::firstNumberFor(std::string_view bareName) const {
  auto found = nextNumber_.find(lowerCased(bareName));
  return found == nextNumber_.end() ? 2 : found->second;
}

void ExtractionRecord::recordNumberUsed(std::string_view bareName, int number) {
  nextNumber_[lowerCased(bareName)] = number + 1;
}

}  // namespace kestrin
