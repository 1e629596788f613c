// How long a counted pause lasts. The games count busy-loop iterations; here each count is a
// fixed slice of sleep, so a pause costs no processor time and lasts the same on every machine.
//
// The counts the games use, and what they come to at pace 1 with the durations below
// (single 350 us, integer 200 us per count):
//   craps start-up          500 single            0.18 s
//   craps dice frame        3 x 100 single        0.105 s per frame; 10 frames, a roll of ~1.05 s
//                                                 (the two 0.5-tick tones of a frame, 27 ms each,
//                                                 fit inside its pauses, so they never hold it up)
//   craps "PRESS LETTER"    1000 integer          0.2 s
//   craps house limit       15000 single          5.25 s (the loop has no type of its own, so it
//                                                 counts in single precision like the others)
//   keno board drawing      80 x 30 single        0.84 s
//   keno per drawn number   100 + 30 single       46 ms; 20 numbers in ~0.9 s
//   keno per hit            100 single + 3000 integer   0.64 s with the sun shown
//   lobby "Created ..."     4000 single           1.4 s
// A single-precision count stays the slower of the two kinds, as a software-float counter is.
// The per-hit pause is what bounds the integer count: a busy keno table scores ten or twenty hits
// a game, and at a second each a game would drag; "PRESS LETTER" pays for it, a short flash.
#include "console/pause.h"

#include <algorithm>
#include <cmath>

namespace felt {

namespace {

constexpr std::chrono::nanoseconds kIntegerCount = std::chrono::microseconds(200);
constexpr std::chrono::nanoseconds kSingleCount = std::chrono::microseconds(350);

}  // namespace

std::chrono::nanoseconds count_duration(CounterKind kind) {
  return kind == CounterKind::single ? kSingleCount : kIntegerCount;
}

std::chrono::nanoseconds Pacing::scale(std::chrono::nanoseconds d) const {
  if (factor == 1.0) return d;
  // No pace: every pause and tone has no length (a scripted run asks thousands of times a second).
  if (factor == 0.0) return std::chrono::nanoseconds::zero();
  // A huge factor must not overflow the count; a century is as good as for ever here.
  constexpr double kLongest = 3.2e18;
  const double scaled = std::min(static_cast<double>(d.count()) * factor, kLongest);
  return std::chrono::nanoseconds(std::llround(scaled));
}

}  // namespace felt
