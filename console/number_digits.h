// The exact decimal digits of a binary real, the start of every text form of the reals: a value
// m x 2^q is shown through N = m x 2^q x 10^p rounded to the nearest integer (halves to even),
// where p gives N 8-9 digits (single) or 17-18 digits (double). N is worked out in 128-bit
// integers where they hold it (every amount the tables show), else with a big integer; the two
// must agree to the digit, which the tests hold them to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/number.h"
#include "console/number_format.h"

namespace felt {

// A real as an odd mantissa m, its binary exponent q and the power of ten p; all zero for zero
// (and for infinities and NaNs, which the text forms show as zero).
struct ScaledReal {
  std::uint64_t m = 0;
  int q = 0;
  int p = 0;
  friend bool operator==(const ScaledReal&, const ScaledReal&) = default;
};

// `mantissa_bits` is the kind's precision: 24 for Single, 56 for Double.
ScaledReal scaled_real(std::uint64_t m, int q, int mantissa_bits);
ScaledReal scaled_real(Single v);
ScaledReal scaled_real(Double v);

// N for m, q and p: the 128-bit path when it holds the work, else the big integer.
std::uint64_t scaled_digits(std::uint64_t m, int q, int p);
// The 128-bit path alone: nothing where m x 10^p or N would not fit (p outside 0..19, or a
// shift that overflows).
std::optional<std::uint64_t> scaled_digits_fast(std::uint64_t m, int q, int p);
// The big-integer path alone, for any m, q and p whose N fits 64 bits.
std::uint64_t scaled_digits_big(std::uint64_t m, int q, int p);

// The format patterns' two paths, which format_number chooses between: in integers for every
// value whose field holds it (nothing for the others), and from the digit string for any value.
std::optional<std::string> format_number_fast(std::string_view pattern,
                                              const FormatPattern& parsed, Int16 v);
std::optional<std::string> format_number_fast(std::string_view pattern,
                                              const FormatPattern& parsed, Single v);
std::optional<std::string> format_number_fast(std::string_view pattern,
                                              const FormatPattern& parsed, Double v);
std::string format_number_general(std::string_view pattern, const FormatPattern& parsed, Int16 v);
std::string format_number_general(std::string_view pattern, const FormatPattern& parsed,
                                  Single v);
std::string format_number_general(std::string_view pattern, const FormatPattern& parsed,
                                  Double v);

}  // namespace felt
