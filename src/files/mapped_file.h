// MappedFile: the first bytes of a regular file mapped into memory, read
// only and private to the program, for a reader that takes the text from
// there instead of copying it out of the system with read().
//
// Another program may cut the file short while it is mapped.  The pages
// past the new end are then gone, and touching one raises SIGBUS, which
// would end the program.  While any file is mapped a SIGBUS handler
// stands: a fault inside a mapping puts zero pages in place from the
// faulting page to the mapping's end and marks the mapping cut short
// (the reading then goes on over zeros, which the reader's next look at
// cutShort() turns into an error); a fault anywhere else goes to what
// handled SIGBUS before, as if no handler had stood.  The handler and the
// table of mappings it looks at are the only global state here.  A piece
// of a page past the new end reads as zeros without a fault, so at the
// end the file's size is looked at as well (shrunk()).
#pragma once

#include <cstddef>
#include <span>

#include "files/disk.h"

namespace kestrin {

class MappedFile {
 public:
  // Maps `size` bytes of the file open on `fd` (which stays the caller's
  // and must stay open while mapped).  When the system maps nothing, or
  // no room is left in the handler's table, text() is empty and the file
  // is to be read by read().
  MappedFile(Disk& disk, int fd, std::size_t size);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The mapped bytes; empty when nothing is mapped.
  std::span<const char> text() const { return {at_, at_ == nullptr ? 0 : size_}; }
  // The `size` bytes from `at` on are about to be read: their pages are
  // put in place at once (the system reads the file ahead), instead of
  // a fault for each few of them as they are touched.
  // The bytes before `at` are done with: their pages are let go, so that
  // the memory the reading takes stays that of a window or two.
  void prepare(std::size_t at, std::size_t size);
  // True once a page of the mapping was found gone (the file cut short).
  bool cutShort() const;
  // True when the file is now shorter than the mapping, or cutShort().
  bool shrunk();

 private:
  Disk& disk_;
  int fd_;
  char* at_ = nullptr;
  std::size_t size_;
  int slot_ = -1;  // the mapping's place in the handler's table
  std::size_t letGo_ = 0;  // the pages before are let go
};

}  // namespace kestrin
