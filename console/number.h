// The three kinds of number the tables use, kept apart in the type system because each kind
// rounds differently and each reaches the statistics files in its own text form:
//   Int16  - 16-bit signed counters, flags, dice, keno bets;
//   Single - IEEE binary32 (24-bit mantissa);
//   Double - a real with a 56-bit mantissa. Binary64 has only 53 bits and would put noise into the
//            to-date totals (0.07 would print as 7.000000000000001D-02), so Double is an x87 long
//            double rounded to 56 significant bits after every operation and conversion, nearest,
//            halves to even. Each operation finds the sign of its own 64-bit rounding error, so
//            the result is the exact result rounded once (never twice) to 56 bits.
// Conversions to and from text live in number_format.h.
#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>

namespace felt {

// Double's rounding to 56 bits finds each operation's error in the 64-bit mantissa of x87's long
// double; with a narrower long double (ARM's 53 or 113 bits) the results would silently differ.
static_assert(std::numeric_limits<long double>::digits == 64,
              "Double needs long double with a 64-bit mantissa (x87 extended precision)");

using Int16 = std::int16_t;
using Single = float;

class Double {
 public:
  constexpr Double() = default;
  Double(int v);     // exact
  Double(Single v);  // exact
  // Rounds to the nearest value with a 56-bit mantissa (halves to even).
  static Double from_long_double(long double v);

  long double value() const { return v_; }

  Double& operator+=(Double o);
  Double& operator-=(Double o);
  Double& operator*=(Double o);
  Double& operator/=(Double o);
  friend Double operator+(Double a, Double b) { return a += b; }
  friend Double operator-(Double a, Double b) { return a -= b; }
  friend Double operator*(Double a, Double b) { return a *= b; }
  friend Double operator/(Double a, Double b) { return a /= b; }
  friend Double operator-(Double a) { return from_long_double(-a.v_); }
  friend bool operator==(Double a, Double b) { return a.v_ == b.v_; }
  friend auto operator<=>(Double a, Double b) { return a.v_ <=> b.v_; }

 private:
  long double v_ = 0.0L;
};

// Double's rounding to 56 bits, nearest, halves by the sign of the operation's own error
// (`error_sign`, 0 for none: halves to even). Two paths that must agree, which the operations
// choose between: on the bits of a normal number (nothing for the others), and by arithmetic on
// any value.
std::optional<long double> round56_in_bits(long double v, int error_sign);
long double round56_by_arithmetic(long double v, int error_sign);

// The kind a text is read into (text_to_number, data-file fields).
enum class NumberKind { integer, single, dbl };

}  // namespace felt
