// Bytes for a line reader handed out in pieces of at most `piece` bytes,
// so that every way a line end can fall across a block boundary gets its
// turn.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "files/line_reader.h"

namespace kestrin::testing {

class PieceSource : public ByteSource {
 public:
  // `bytes` must outlive the source.
  PieceSource(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  std::size_t read(char* into, std::size_t capacity) override {
    const std::size_t count = std::min({capacity, piece_, bytes_.size() - pos_});
    std::memcpy(into, bytes_.data() + pos_, count);
    pos_ += count;
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

}  // namespace kestrin::testing
