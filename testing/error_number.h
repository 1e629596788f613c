// GoogleTest's EXPECT_THROW checks only the type; run-time errors must be told apart by number.
#pragma once

#include <utility>

#include "console/error.h"

namespace felt::test {

// The number of the RunTimeError that `f` raises, or 0 when it raises none.
template <class F>
int error_number(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

}  // namespace felt::test
