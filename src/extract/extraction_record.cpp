#include "extract/extraction_record.h"

#include "basic/basic_text.h"

namespace kestrin {

void ExtractionRecord::start(std::string_view sourceName) {
  source_ = lowerCased(sourceName);
  written_.clear();
  files_.clear();
  nextNumber_.clear();
}

void ExtractionRecord::recordSource(FileIdentity source) { files_.insert(source); }

bool ExtractionRecord::isTaken(std::string_view fileName) const {
  const std::string folded = lowerCased(fileName);
  return folded == source_ || written_.contains(folded);
}

bool ExtractionRecord::isTaken(const FileIdentity& file) const {
  return files_.contains(file);
}

void ExtractionRecord::recordWritten(std::string_view fileName, FileIdentity file) {
  written_.insert(lowerCased(fileName));
  files_.insert(file);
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
