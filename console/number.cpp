// The Double kind: an x87 long double (64-bit mantissa) kept on a 56-bit mantissa. Every
// operation is done in long double and its result rounded to 56 bits, nearest, halves to even.
// Rounding twice (to 64, then to 56 bits) can go wrong exactly when the 64-bit result lands on a
// 56-bit halfway point, so each operation also finds the sign of its own rounding error with an
// error-free transformation and breaks such ties by that sign: the result is the exact result
// rounded once. Text conversions live in number_format.cpp.
#include "console/number.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "console/error.h"

namespace felt {
namespace {

int sign_of(long double x) { return (x > 0) - (x < 0); }

}  // namespace

std::optional<long double> round56_in_bits(long double v, int error_sign) {
  // x87 extended precision: a 64-bit mantissa with its leading bit shown, then the sign and the
  // 15-bit exponent. Normal numbers only; the others (zero, subnormal, infinite) decline.
  std::uint64_t mantissa = 0;
  std::uint16_t sign_exponent = 0;
  std::memcpy(&mantissa, &v, sizeof mantissa);
  std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&v) + 8, sizeof sign_exponent);
  const unsigned exponent = sign_exponent & 0x7FFFU;
  if (exponent == 0 || exponent >= 0x7FFEU || (mantissa >> 63) == 0) return std::nullopt;
  // The 8 bits below the 56 kept: the magnitude rounds up past half, or at half by the error's
  // side (toward the error when it has one, else to an even last bit).
  const std::uint64_t dropped = mantissa & 0xFFU;
  if (dropped == 0) return v;
  const bool up = dropped > 0x80U ||
                  (dropped == 0x80U && (error_sign != 0 ? error_sign == sign_of(v)
                                                         : ((mantissa >> 8) & 1U) != 0));
  mantissa &= ~std::uint64_t{0xFF};
  if (up) {
    mantissa += 0x100U;
    if (mantissa == 0) {  // the carry ran out of the top: the next power of two
      mantissa = std::uint64_t{1} << 63;
      ++sign_exponent;
    }
  }
  long double out = 0.0L;
  std::memcpy(&out, &mantissa, sizeof mantissa);
  std::memcpy(reinterpret_cast<unsigned char*>(&out) + 8, &sign_exponent, sizeof sign_exponent);
  return out;
}

long double round56_by_arithmetic(long double v, int error_sign) {
  if (v == 0.0L || !std::isfinite(v)) return v;
  int exponent = 0;
  const long double fraction = std::frexp(v, &exponent);  // 0.5 <= |fraction| < 1
  const long double scaled = std::ldexp(fraction, 56);    // 56 integer bits, up to 8 more
  const long double whole = std::trunc(scaled);
  long double rounded;
  if (std::fabs(scaled - whole) == 0.5L && error_sign != 0) {
    // The true value lies beyond the halfway point on the side of its error.
    rounded = (error_sign == sign_of(v)) ? whole + sign_of(v) : whole;
  } else {
    rounded = std::nearbyint(scaled);  // default mode: nearest, halves to even
  }
  return std::ldexp(rounded, exponent - 56);
}

namespace {

// Rounds v to 56 significant bits. `error_sign` is the sign of (exact value - v) when v is itself
// the rounded form of an exact value; it decides a v that lies exactly halfway.
long double round56(long double v, int error_sign) {
  if (const std::optional<long double> r = round56_in_bits(v, error_sign)) return *r;
  return round56_by_arithmetic(v, error_sign);
}

// a * b == p + e exactly (Dekker; the split constant 2^32 + 1 suits the 64-bit mantissa).
void exact_product(long double a, long double b, long double& p, long double& e) {
  constexpr long double kSplit = 4294967297.0L;
  const long double ca = kSplit * a;
  const long double a_hi = ca - (ca - a);
  const long double a_lo = a - a_hi;
  const long double cb = kSplit * b;
  const long double b_hi = cb - (cb - b);
  const long double b_lo = b - b_hi;
  p = a * b;
  e = ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
}

}  // namespace

Double::Double(int v) : v_(static_cast<long double>(v)) {}
Double::Double(Single v) : v_(static_cast<long double>(v)) {}

Double Double::from_long_double(long double v) {
  Double d;
  d.v_ = round56(v, 0);
  return d;
}

Double& Double::operator+=(Double o) {
  const long double s = v_ + o.v_;
  // Knuth's two-sum: the rounding error of s, exactly.
  const long double b = s - v_;
  const long double error = (v_ - (s - b)) + (o.v_ - b);
  v_ = round56(s, sign_of(error));
  return *this;
}

Double& Double::operator-=(Double o) { return *this += -o; }

Double& Double::operator*=(Double o) {
  long double p = 0.0L;
  long double e = 0.0L;
  exact_product(v_, o.v_, p, e);
  v_ = round56(p, sign_of(e));
  return *this;
}

Double& Double::operator/=(Double o) {
  if (o.v_ == 0.0L) raise_error(kDivisionByZero);
  const long double q = v_ / o.v_;
  // The remainder a - q*b tells on which side of the true quotient q lies.
  long double p = 0.0L;
  long double e = 0.0L;
  exact_product(q, o.v_, p, e);
  const long double remainder = (v_ - p) - e;
  v_ = round56(q, sign_of(remainder) * sign_of(o.v_));
  return *this;
}

}  // namespace felt
