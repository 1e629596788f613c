// The generator both games draw dice and keno numbers from. A seed must always give the same dice
// and draws, bit for bit, so it is the plain 24-bit linear congruential step, not a library engine.
#include "console/random.h"

#include <cstdio>

namespace felt {

namespace {

constexpr std::uint32_t kMultiplier = 214013;  // 0x0343FD
constexpr std::uint32_t kAddend = 1744579;     // 0x1A9EC3
constexpr std::uint32_t kStateMask = 0xFFFFFF;  // the state is 24 bits wide
constexpr float kStateRange = 16777216.0f;      // 2^24: results are multiples of 2^-24

}  // namespace

Single Random::random_unit() {
  // 32-bit unsigned arithmetic wraps modulo 2^32, a multiple of 2^24, so masking afterwards gives
  // the product modulo 2^24 exactly.
  x_ = (x_ * kMultiplier + kAddend) & kStateMask;
  // Exact: a single holds 24 significant bits.
  return static_cast<Single>(x_) / kStateRange;
}

void Random::seed_random(Int16 seed) {
  // The seed's two bytes (two's complement) become bits 8-23; the low byte of the state stays.
  const std::uint32_t bytes = static_cast<std::uint16_t>(seed);
  x_ = (x_ & 0xFF) | (bytes << 8);
}

std::string time_of_day_text(const LocalTime& t) {
  int hours = t.hours;
  int minutes = t.minutes;
  int seconds = t.seconds;
  // The clock is read to the hundredth; half a second or more counts as the next second.
  if (t.hundredths >= 50 && ++seconds == 60) {
    seconds = 0;
    if (++minutes == 60) {
      minutes = 0;
      if (++hours == 24) hours = 0;
    }
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
  return text;
}

}  // namespace felt
