// The error number that a piece of work raises, for tests that check
// which BasicError an operation throws.
#pragma once

#include <functional>

#include "basic/basic_error.h"

namespace kestrin::testing {

// The error number `op` raises as BasicError; 0 when it raises none.
inline int errorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const BasicError& e) {
    return e.errorNumber();
  }
  return 0;
}

}  // namespace kestrin::testing
