// Counted pauses. The games count n iterations of a 16-bit or a single-precision counter; here a
// count is a sleep of a fixed duration per counter kind, scaled by the pace (FELT_PACE).
#pragma once

#include <chrono>

namespace felt {

enum class CounterKind { integer, single };

// How long one count lasts at pace 1.
std::chrono::nanoseconds count_duration(CounterKind kind);

// Everything that waits (pauses, tone lengths) is multiplied by this; 0 means no waiting at all.
struct Pacing {
  double factor = 1.0;
  std::chrono::nanoseconds scale(std::chrono::nanoseconds d) const;
};

}  // namespace felt
