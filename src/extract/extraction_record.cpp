#include "extract/extraction_record.h"

#include "basic/basic_text.h"
#include "extract/routine_names.h"

namespace kestrin {

void ExtractionRecord::start(std::string_view sourceName) {
  source_ = lowerCased(sourceName);
  if (scope_ == Scope::kWholeRun) return;
  written_.clear();
  files_.clear();
  nextNumber_.clear();
}

void ExtractionRecord::recordSource(FileIdentity source) { files_.insert(source); }

void ExtractionRecord::recordSource(FileIdentity source, std::string canonicalPath) {
  files_.insert(source);
  if (scope_ == Scope::kWholeRun) doneSources_.try_emplace(source, givenName_);
  // This source's own numbered routine files that earlier sources of the
  // run passed over are tried again, not jumped over.
  if (const auto own = passedOver_.find(canonicalPath); own != passedOver_.end()) {
    for (const auto& [key, number] : own->second) {
      const auto known = nextNumber_.find(key);
      if (known != nextNumber_.end() && known->second > number) known->second = number;
    }
    passedOver_.erase(own);
  }
  provenance_ = Provenance{Provenance::Kind::kSource, std::move(canonicalPath)};
}

std::optional<std::string> ExtractionRecord::doneEarlierAs(const FileIdentity& source) const {
  if (const auto done = doneSources_.find(source); done != doneSources_.end()) return done->second;
  return std::nullopt;
}

void ExtractionRecord::keepPassedOver(std::string_view bareName, int number, TextEncoding encoding) {
  if (!passedOverFor_) return;
  if (scope_ == Scope::kWholeRun && passedOverFor_->kind == Provenance::Kind::kSource &&
      !passedOverFor_->path.empty())
    passedOver_[passedOverFor_->path].emplace_back(numberKey(bareName, number, encoding), number);
  passedOverFor_.reset();
}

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

namespace {
// The number of decimal digits of a number of 1 or more.
int widthOf(int number) {
  int width = 1;
  for (; number >= 10; number /= 10) ++width;
  return width;
}
// The smallest number of `width` digits.
int smallestOfWidth(int width) {
  int number = 1;
  while (--width > 0) number *= 10;
  return number;
}
}  // namespace

std::string ExtractionRecord::numberKey(std::string_view bareName, int number,
                                        TextEncoding encoding) {
  std::string key = numberedName(bareName, number, encoding);
  const int width = widthOf(number);
  key.resize(key.size() - static_cast<std::size_t>(width));
  for (char& c : key) c = lowerLetter(c);
  key += '/';  // no stem holds one
  key += static_cast<char>('0' + width);
  return key;
}

int ExtractionRecord::firstNumberFor(std::string_view bareName, int from,
                                     TextEncoding encoding) const {
  int number = from;
  for (;;) {
    auto found = nextNumber_.find(numberKey(bareName, number, encoding));
    if (found == nextNumber_.end() || found->second <= number) return number;
    const int width = widthOf(number);
    number = found->second;
    // Every number of that width is taken: look on among the wider ones.
    if (widthOf(number) == width) return number;
  }
}

void ExtractionRecord::recordNumberUsed(std::string_view bareName, int number,
                                        TextEncoding encoding) {
  nextNumber_[numberKey(bareName, number, encoding)] = number + 1;
  // The search came through every narrower number, all of them taken.
  for (int width = 1; width < widthOf(number); ++width) {
    const int first = width == 1 ? 2 : smallestOfWidth(width);
    nextNumber_[numberKey(bareName, first, encoding)] = smallestOfWidth(width + 1);
  }
}

}  // namespace kestrin
