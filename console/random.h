// The seeded generator (24-bit linear congruential, bit for bit) and the clock text that seeds it.
#pragma once

#include <cstdint>
#include <string>

#include "console/backend.h"
#include "console/number.h"

namespace felt {

class Random {
 public:
  // Next value in [0, 1), a multiple of 2^-24.
  Single random_unit();
  // Replaces bits 8 to 23 of the state with the seed's two bytes; does not advance.
  void seed_random(Int16 seed);
  std::uint32_t state() const { return x_; }
  void set_state(std::uint32_t x) { x_ = x & 0xFFFFFF; }

 private:
  std::uint32_t x_ = 5;  // the state every run starts from
};

// "HH:MM:SS", the seconds rounded up from 50 hundredths, carrying into minutes and hours.
std::string time_of_day_text(const LocalTime& t);

}  // namespace felt
