// Numbers to text and back. Every text form starts from the decimal digit string of a value: an
// integer's own digits, or for a real N = |v| x 10^p rounded to the nearest integer, where p gives
// N 8-9 digits (single) or 17-18 digits (double). N is computed exactly with a small unsigned big
// integer, so the free form and the patterns round twice the way the statistics files expect
// (first to N, then to the digits shown): the single 2.675 shows 2.68, the double 2.675 shows 2.67.
// Reading rounds the decimal text once, to the nearest value of the target kind.
#include "console/number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/error.h"
#include "console/number_digits.h"

namespace felt {
namespace {

// --- exact digit generation ---

// 10^0 to 10^19, every power of ten a 64-bit integer holds.
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

std::uint64_t power_of_ten(int k) { return kPowersOfTen[static_cast<std::size_t>(k)]; }

// An unsigned integer of any size, little-endian 32-bit limbs. Only what digit generation needs.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint64_t v) {
    limbs_.push_back(static_cast<std::uint32_t>(v));
    limbs_.push_back(static_cast<std::uint32_t>(v >> 32));
    trim();
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  // Returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (auto it = limbs_.rbegin(); it != limbs_.rend(); ++it) {
      const std::uint64_t t = (rest << 32) | *it;
      *it = static_cast<std::uint32_t>(t / divisor);
      rest = t % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(rest);
  }

  void shift_left(int bits) {
    for (; bits >= 32; bits -= 32) limbs_.insert(limbs_.begin(), 0);
    if (bits == 0) return;
    std::uint32_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint32_t next = limb >> (32 - bits);
      limb = (limb << bits) | carry;
      carry = next;
    }
    if (carry != 0) limbs_.push_back(carry);
  }

  bool bit(int n) const {
    const auto limb = static_cast<std::size_t>(n / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (n % 32)) & 1U) != 0;
  }

  bool any_bit_below(int n) const {
    for (int i = 0; i < n; ++i) {
      if (bit(i)) return true;
    }
    return false;
  }

  // Divides by 2^bits, rounding to nearest with halves to even.
  void shift_right_rounded(int bits) {
    const bool half = bit(bits - 1);
    const bool sticky = any_bit_below(bits - 1);
    for (; bits >= 32; bits -= 32) limbs_.erase(limbs_.begin());
    if (bits > 0) {
      for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] : 0;
        limbs_[i] = (limbs_[i] >> bits) | (high << (32 - bits));
      }
    }
    trim();
    if (half && (sticky || bit(0))) add_one();
  }

  void add_one() {
    for (auto& limb : limbs_) {
      if (++limb != 0) return;
    }
    limbs_.push_back(1);
  }

  std::uint64_t to_u64() const {
    std::uint64_t v = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) v = (v << 32) | limbs_[i];
    return v;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;  // empty for zero
};

// digits x 10^e; digits has no leading or trailing zeros, and zero is "0" with e = 0.
struct DigitString {
  std::string digits = "0";
  int e = 0;

  bool is_zero() const { return digits == "0"; }
  int digits_before_point() const { return static_cast<int>(digits.size()) + e; }
};

void move_trailing_zeros(DigitString& s) {
  while (s.digits.size() > 1 && s.digits.back() == '0') {
    s.digits.pop_back();
    ++s.e;
  }
  if (s.digits == "0") s.e = 0;
}

}  // namespace

// The reference the 128-bit path must agree with: any m, q and p.
std::uint64_t scaled_digits_big(std::uint64_t m, int q, int p) {
  BigUnsigned n(m);
  if (p >= 0) {
    for (int i = 0; i < p; ++i) n.multiply(10);
    if (q >= 0) {
      n.shift_left(q);
    } else {
      n.shift_right_rounded(-q);
    }
  } else {
    // Only values of 2^(mantissa_bits + 1) and more get here, and their q is positive because
    // their mantissa has no more than mantissa_bits significant bits.
    if (q > 0) n.shift_left(q);
    // Divide by 10^-p one digit at a time; the last remainder is the first dropped digit.
    std::uint32_t first_dropped = 0;
    bool rest_nonzero = false;
    for (int i = 0; i < -p; ++i) {
      rest_nonzero = rest_nonzero || first_dropped != 0;
      first_dropped = n.divide(10);
    }
    if (first_dropped > 5 || (first_dropped == 5 && (rest_nonzero || n.bit(0)))) n.add_one();
  }
  return n.to_u64();
}

std::optional<std::uint64_t> scaled_digits_fast(std::uint64_t m, int q, int p) {
  using U128 = unsigned __int128;
  if (p < 0 || p >= static_cast<int>(kPowersOfTen.size())) return std::nullopt;
  U128 n = U128{m} * kPowersOfTen[static_cast<std::size_t>(p)];  // both below 2^64: fits
  if (q >= 0) {
    if (q >= 64 || (n >> (64 - q)) != 0) return std::nullopt;  // the result must fit 64 bits
    n <<= q;
  } else {
    const int shift = -q;
    if (shift >= 128) return std::nullopt;
    const bool half = ((n >> (shift - 1)) & 1U) != 0;
    const bool sticky = shift > 1 && (n & ((U128{1} << (shift - 1)) - 1)) != 0;
    n >>= shift;
    if (half && (sticky || (n & 1U) != 0)) ++n;
  }
  if ((n >> 64) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}

std::uint64_t scaled_digits(std::uint64_t m, int q, int p) {
  if (const std::optional<std::uint64_t> n = scaled_digits_fast(m, q, p)) return *n;
  return scaled_digits_big(m, q, p);
}

ScaledReal scaled_real(std::uint64_t m, int q, int mantissa_bits) {
  if (m == 0) return {};
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  q += zeros;
  const int k = static_cast<int>(std::bit_width(m)) - 1 + q;  // 2^k <= value < 2^(k+1)
  // (mantissa_bits - k) x log10 2 is never an integer unless zero, so a double is exact enough.
  const int p = static_cast<int>(std::ceil((mantissa_bits - k) * 0.30102999566398119521));
  return {m, q, p};
}

ScaledReal scaled_real(Single v) {
  if (v == 0.0F || !std::isfinite(v)) return {};
  int exponent = 0;
  const float fraction = std::frexp(std::fabs(v), &exponent);
  return scaled_real(static_cast<std::uint64_t>(std::ldexp(fraction, 24)), exponent - 24, 24);
}

ScaledReal scaled_real(Double v) {
  const long double x = v.value();
  if (x == 0.0L || !std::isfinite(x)) return {};
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(x), &exponent);
  return scaled_real(static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64, 56);
}

namespace {

// The digits of a real's N x 10^-p.
DigitString real_digits(const ScaledReal& r) {
  DigitString out;
  if (r.m == 0) return out;
  std::uint64_t n = scaled_digits(r.m, r.q, r.p);
  if (n == 0) return out;
  out.e = -r.p;
  // The trailing zeros off the integer before it is spelt: fewer digits to write and drop.
  while (n % 10 == 0) {
    n /= 10;
    ++out.e;
  }
  out.digits = std::to_string(n);
  return out;
}

DigitString digits_of(Int16 v) {
  DigitString out;
  out.digits = std::to_string(std::abs(static_cast<int>(v)));
  move_trailing_zeros(out);
  return out;
}

DigitString digits_of(Single v) { return real_digits(scaled_real(v)); }
DigitString digits_of(Double v) { return real_digits(scaled_real(v)); }

// Keeps q significant digits (q >= 0), the dropped part rounded half up.
DigitString round_to(DigitString s, int q) {
  const int m = static_cast<int>(s.digits.size());
  if (s.is_zero() || m <= q) return s;
  const bool up = s.digits[static_cast<std::size_t>(q)] >= '5';
  s.digits.resize(static_cast<std::size_t>(q));
  s.e += m - q;
  if (up) {
    int i = q - 1;
    for (; i >= 0 && s.digits[static_cast<std::size_t>(i)] == '9'; --i) {
      s.digits[static_cast<std::size_t>(i)] = '0';
    }
    if (i >= 0) {
      ++s.digits[static_cast<std::size_t>(i)];
    } else {
      s.digits.insert(s.digits.begin(), '1');
    }
  }
  if (s.digits.empty()) {
    s.digits = "0";
    s.e = 0;
  }
  move_trailing_zeros(s);
  return s;
}

// The digit at `position` places before the point (1 = units, 0 = first decimal, -1 = second
// decimal ...); digits beyond the string are zeros.
char digit_at(const DigitString& s, int position) {
  if (s.is_zero()) return '0';
  const int index = s.digits_before_point() - position;
  if (index < 0 || index >= static_cast<int>(s.digits.size())) return '0';
  return s.digits[static_cast<std::size_t>(index)];
}

std::string two_digit_exponent(int x) {
  std::string out = x < 0 ? "-" : "+";
  const int magnitude = std::abs(x);
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

// --- free form ---

std::string free_form(bool negative, DigitString s, int precision, char exponent_letter) {
  std::string out = negative ? "-" : " ";
  if (precision > 0) s = round_to(s, precision);
  const int m = static_cast<int>(s.digits.size());
  const int i = s.digits_before_point();
  const bool fixed = precision == 0 || (s.e >= -precision && i <= precision);
  if (fixed) {
    if (i >= m) {
      out += s.digits;
      out.append(static_cast<std::size_t>(i - m), '0');
    } else if (i > 0) {
      out += s.digits.substr(0, static_cast<std::size_t>(i));
      out += '.';
      out += s.digits.substr(static_cast<std::size_t>(i));
    } else {
      out += '.';
      out.append(static_cast<std::size_t>(-i), '0');
      out += s.digits;
    }
    return out;
  }
  out += s.digits[0];
  if (m > 1) {
    out += '.';
    out += s.digits.substr(1);
  }
  out += exponent_letter;
  out += two_digit_exponent(i - 1);
  return out;
}

// --- format patterns ---

bool starts_field(std::string_view p, std::size_t i) {
  if (p[i] == '#') return true;
  if (p.substr(i, 2) == "$$") return true;
  return p[i] == '.' && i + 1 < p.size() && p[i + 1] == '#';
}

void append_decimals(std::string& out, const FormatPattern& pattern, const DigitString& s) {
  if (!pattern.has_point) return;
  out += '.';
  for (int k = 0; k < pattern.decimals; ++k) out += digit_at(s, -k);
}

void append_trailing(std::string& out, std::string_view text, const FormatPattern& pattern,
                     bool negative) {
  if (pattern.trailing_sign) out += negative ? '-' : ' ';
  out += text.substr(pattern.field_end);
}

std::string format_digits(std::string_view text, const FormatPattern& pattern, bool negative,
                          const DigitString& value, char exponent_letter) {
  const int d = pattern.decimals;
  const bool leading_minus = negative && !pattern.trailing_sign;
  std::string out(text.substr(0, pattern.field_begin));

  // Round to d decimals; a value below half of the last decimal place shows as zero.
  DigitString shown;
  if (!value.is_zero()) {
    const int keep = value.digits_before_point() + d;
    if (keep >= 0) shown = round_to(value, keep);
  }
  const int n = shown.is_zero() ? 0 : std::max(shown.digits_before_point(), 0);
  int needed = n;
  if (pattern.commas && n > 0) needed += (n - 1) / 3;
  if (pattern.dollar) ++needed;
  if (leading_minus) ++needed;

  const int spare = pattern.width - needed;
  if (spare >= -4) {
    if (spare < 0) out += '%';
    const bool zero_before_point = n == 0 && spare >= 1;
    if (spare > 0) out.append(static_cast<std::size_t>(spare - (zero_before_point ? 1 : 0)), ' ');
    if (leading_minus) out += '-';
    if (pattern.dollar) out += '$';
    if (zero_before_point) out += '0';
    for (int position = n; position >= 1; --position) {
      out += digit_at(shown, position);
      if (pattern.commas && position > 1 && (position - 1) % 3 == 0) out += ',';
    }
    append_decimals(out, pattern, shown);
    append_trailing(out, text, pattern, negative);
    return out;
  }

  // Far too wide: a fixed count of digits before the point and a power of ten.
  out += '%';
  const int s = std::max(pattern.width - 1 - (pattern.dollar ? 1 : 0), 1);
  const DigitString rounded = round_to(value, s + d);
  const int x = rounded.is_zero() ? 0 : rounded.digits_before_point() - s;
  DigitString scaled = rounded;
  scaled.e -= x;  // now s digits before the point
  if (!leading_minus) out += ' ';
  if (leading_minus) out += '-';
  if (pattern.dollar) out += '$';
  for (int position = s; position >= 1; --position) out += digit_at(scaled, position);
  append_decimals(out, pattern, scaled);
  out += exponent_letter;
  out += two_digit_exponent(x);
  append_trailing(out, text, pattern, negative);
  return out;
}

// --- reading ---

// A number read from text: digits x 10^exponent, digits without leading zeros ("" for zero).
struct ReadNumber {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};

ReadNumber read_number(std::string_view text) {
  ReadNumber out;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  auto is_digit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    out.negative = text[i] == '-';
    ++i;
  }
  bool seen_point = false;
  for (skip(); i < text.size(); skip()) {
    if (is_digit()) {
      if (!(out.digits.empty() && text[i] == '0')) out.digits += text[i];
      if (seen_point) --out.exponent;
      ++i;
    } else if (text[i] == '.' && !seen_point) {
      seen_point = true;
      ++i;
    } else {
      break;
    }
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    skip();
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    long exponent = 0;
    for (skip(); is_digit(); skip()) {
      // Far beyond any kind's range either way; keeps the sum from overflowing.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    out.exponent += exponent_negative ? -exponent : exponent;
  }
  if (out.digits.empty()) out.negative = false;
  return out;
}

// Magnitudes from 2^127 on are out of range for both real kinds (about 1.7E+38).
constexpr long double kRealLimit = 170141183460469231731687303715884105728.0L;

std::string decimal_text(const ReadNumber& r) {
  return r.digits + "e" + std::to_string(r.exponent);
}

// Decimal digits far outside the real range are decided before any conversion.
bool surely_too_big(const ReadNumber& r) {
  return static_cast<long>(r.digits.size()) + r.exponent > 40;
}
bool surely_too_small(const ReadNumber& r) {
  return static_cast<long>(r.digits.size()) + r.exponent < -5000;
}

long double round56_of_decimal(const std::string& text) {
  // The magnitude truncated and rounded up: equal when the decimal is exact in 64 bits; otherwise
  // the true value lies strictly above the truncation, which decides a halfway truncation.
  const int mode = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  const long double low = std::strtold(text.c_str(), nullptr);
  std::fesetround(FE_UPWARD);
  const long double high = std::strtold(text.c_str(), nullptr);
  std::fesetround(mode);
  if (low == high) return Double::from_long_double(low).value();
  // A halfway truncation must go up; any other is rounded as it stands.
  const Double nearest = Double::from_long_double(low);
  int exponent = 0;
  const long double scaled = std::ldexp(std::frexp(low, &exponent), 56);
  if (scaled - std::trunc(scaled) == 0.5L) {
    return std::ldexp(std::trunc(scaled) + 1.0L, exponent - 56);
  }
  return nearest.value();
}

}  // namespace

std::string number_to_text(Int16 v) { return free_form(v < 0, digits_of(v), 0, 'E'); }
std::string number_to_text(Single v) { return free_form(v < 0, digits_of(v), 7, 'E'); }
std::string number_to_text(Double v) { return free_form(v.value() < 0, digits_of(v), 16, 'D'); }

Int16 text_to_integer(std::string_view text) {
  const ReadNumber r = read_number(text);
  if (r.digits.empty()) return 0;
  const long length = static_cast<long>(r.digits.size());
  const long before_point = length + r.exponent;
  if (before_point > 5) raise_error(kOverflow);
  long magnitude = 0;
  for (long k = 0; k < before_point; ++k) {
    magnitude = magnitude * 10 + (k < length ? r.digits[static_cast<std::size_t>(k)] - '0' : 0);
  }
  // Halves away from zero: only the first decimal decides.
  if (before_point >= 0 && before_point < length &&
      r.digits[static_cast<std::size_t>(before_point)] >= '5') {
    ++magnitude;
  }
  const long value = r.negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) raise_error(kOverflow);
  return static_cast<Int16>(value);
}

Single text_to_single(std::string_view text) {
  const ReadNumber r = read_number(text);
  if (r.digits.empty() || surely_too_small(r)) return 0.0F;
  if (surely_too_big(r)) raise_error(kOverflow);
  const float magnitude = std::strtof(decimal_text(r).c_str(), nullptr);
  if (!(magnitude < static_cast<float>(kRealLimit))) raise_error(kOverflow);
  return r.negative ? -magnitude : magnitude;
}

Double text_to_double(std::string_view text) {
  const ReadNumber r = read_number(text);
  if (r.digits.empty() || surely_too_small(r)) return Double{};
  if (surely_too_big(r)) raise_error(kOverflow);
  const long double magnitude = round56_of_decimal(decimal_text(r));
  if (!(magnitude < kRealLimit)) raise_error(kOverflow);
  return Double::from_long_double(r.negative ? -magnitude : magnitude);
}

Double cut_to_three_decimals(Double v) {
  const std::string text = number_to_text(v);
  const std::size_t exp_at = text.find('D');
  std::string fixed;
  if (exp_at == std::string::npos) {
    fixed = text;
  } else {
    // Exponent form (" d.dddD-xx"): a cut of its text would drop the exponent, so spell the same
    // decimal out in fixed form first. Only values of 1D+16 and more get a positive exponent, and
    // those carry at most two binary places: nothing to cut.
    const int exponent = std::stoi(text.substr(exp_at + 1));
    if (exponent >= 0) return v;
    std::string digits = text.substr(1, exp_at - 1);
    if (const std::size_t dot = digits.find('.'); dot != std::string::npos) digits.erase(dot, 1);
    fixed = text.substr(0, 1) + "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') +
            digits;
  }
  const std::size_t point = fixed.find('.');
  if (point == std::string::npos) return v;
  const Double cut = text_to_double(fixed.substr(0, point + 4));
  return cut == Double(0) ? Double(0) : cut;
}

Int16 to_integer(long double v) {
  if (!std::isfinite(v)) raise_error(kOverflow);
  const long double r = std::round(v);  // halves away from zero
  if (r < -32768.0L || r > 32767.0L) raise_error(kOverflow);
  return static_cast<Int16>(r);
}

namespace {

// The pattern laid out from the value's digits n x 10^e, in integers: the same text as
// format_digits for every value whose field holds it, and nothing for the others (too wide for
// the field, or too many decimals), which format_digits lays out.
std::optional<std::string> format_integers(std::string_view text, const FormatPattern& pattern,
                                           bool negative, std::uint64_t n, int e) {
  const int d = pattern.decimals;
  if (d > 18) return std::nullopt;
  // The value in units of the last decimal place, its first dropped digit rounded half up.
  std::uint64_t units = 0;
  const int dropped = -(e + d);
  if (dropped > 0) {
    if (dropped < 20) {
      units = n / power_of_ten(dropped);
      if ((n / power_of_ten(dropped - 1)) % 10 >= 5) ++units;
    }
  } else {
    if (-dropped > 19 || n > UINT64_MAX / power_of_ten(-dropped)) return std::nullopt;
    units = n * power_of_ten(-dropped);
  }
  const std::uint64_t whole = units / power_of_ten(d);
  const std::uint64_t fraction = units % power_of_ten(d);

  // The whole part's digits, most significant first.
  std::array<char, 20> digits{};
  int count = 0;
  for (std::uint64_t rest = whole; rest != 0; rest /= 10) {
    digits[static_cast<std::size_t>(19 - count++)] = static_cast<char>('0' + rest % 10);
  }
  const bool leading_minus = negative && !pattern.trailing_sign;
  int needed = count;
  if (pattern.commas && count > 0) needed += (count - 1) / 3;
  if (pattern.dollar) ++needed;
  if (leading_minus) ++needed;
  const int spare = pattern.width - needed;
  if (spare < 0) return std::nullopt;

  std::string out(text.substr(0, pattern.field_begin));
  const bool zero_before_point = count == 0 && spare >= 1;
  out.append(static_cast<std::size_t>(spare - (zero_before_point ? 1 : 0)), ' ');
  if (leading_minus) out += '-';
  if (pattern.dollar) out += '$';
  if (zero_before_point) out += '0';
  for (int position = count; position >= 1; --position) {
    out += digits[static_cast<std::size_t>(20 - position)];
    if (pattern.commas && position > 1 && (position - 1) % 3 == 0) out += ',';
  }
  if (pattern.has_point) {
    out += '.';
    for (int k = d - 1; k >= 0; --k) {
      out += static_cast<char>('0' + fraction / power_of_ten(k) % 10);
    }
  }
  append_trailing(out, text, pattern, negative);
  return out;
}

std::optional<std::string> format_integers(std::string_view text, const FormatPattern& pattern,
                                           bool negative, const ScaledReal& r) {
  if (r.m == 0) return format_integers(text, pattern, negative, 0, 0);
  if (const std::optional<std::uint64_t> n = scaled_digits_fast(r.m, r.q, r.p)) {
    return format_integers(text, pattern, negative, *n, -r.p);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> format_number_fast(std::string_view pattern,
                                              const FormatPattern& parsed, Int16 v) {
  const auto magnitude = static_cast<std::uint64_t>(std::abs(static_cast<int>(v)));
  return format_integers(pattern, parsed, v < 0, magnitude, 0);
}
std::optional<std::string> format_number_fast(std::string_view pattern,
                                              const FormatPattern& parsed, Single v) {
  return format_integers(pattern, parsed, v < 0, scaled_real(v));
}
std::optional<std::string> format_number_fast(std::string_view pattern,
                                              const FormatPattern& parsed, Double v) {
  return format_integers(pattern, parsed, v.value() < 0, scaled_real(v));
}

std::string format_number_general(std::string_view pattern, const FormatPattern& parsed,
                                  Int16 v) {
  return format_digits(pattern, parsed, v < 0, digits_of(v), 'E');
}
std::string format_number_general(std::string_view pattern, const FormatPattern& parsed,
                                  Single v) {
  return format_digits(pattern, parsed, v < 0, digits_of(v), 'E');
}
std::string format_number_general(std::string_view pattern, const FormatPattern& parsed,
                                  Double v) {
  return format_digits(pattern, parsed, v.value() < 0, digits_of(v), 'D');
}

FormatPattern parse_format_pattern(std::string_view p) {
  std::size_t i = 0;
  while (i < p.size() && !starts_field(p, i)) ++i;
  if (i == p.size()) raise_error(kIllegalFunctionCall);
  FormatPattern out;
  out.field_begin = i;
  if (p.substr(i, 2) == "$$") {
    out.dollar = true;
    out.width += 2;
    i += 2;
  }
  for (; i < p.size() && (p[i] == '#' || p[i] == ','); ++i) {
    ++out.width;
    if (p[i] == ',') out.commas = true;
  }
  if (i < p.size() && p[i] == '.') {
    out.has_point = true;
    for (++i; i < p.size() && p[i] == '#'; ++i) ++out.decimals;
  }
  if (i < p.size() && p[i] == '-') {
    out.trailing_sign = true;
    ++i;
  }
  out.field_end = i;
  return out;
}

std::string format_number(std::string_view pattern, Int16 v) {
  return format_number(pattern, parse_format_pattern(pattern), v);
}
std::string format_number(std::string_view pattern, Single v) {
  return format_number(pattern, parse_format_pattern(pattern), v);
}
std::string format_number(std::string_view pattern, Double v) {
  return format_number(pattern, parse_format_pattern(pattern), v);
}

std::string format_number(std::string_view pattern, const FormatPattern& parsed, Int16 v) {
  if (std::optional<std::string> text = format_number_fast(pattern, parsed, v)) return *text;
  return format_number_general(pattern, parsed, v);
}
std::string format_number(std::string_view pattern, const FormatPattern& parsed, Single v) {
  if (std::optional<std::string> text = format_number_fast(pattern, parsed, v)) return *text;
  return format_number_general(pattern, parsed, v);
}
std::string format_number(std::string_view pattern, const FormatPattern& parsed, Double v) {
  if (std::optional<std::string> text = format_number_fast(pattern, parsed, v)) return *text;
  return format_number_general(pattern, parsed, v);
}

const FormatPattern& FormatPatternCache::parsed(std::string_view pattern) {
  if (pattern.empty()) raise_error(kIllegalFunctionCall);
  // A slot chosen by length and end characters: a table's dozen patterns rarely share one, and
  // one that does is parsed again, never mistaken.
  const std::size_t slot = (pattern.size() * 7 + static_cast<unsigned char>(pattern.front()) * 3 +
                            static_cast<unsigned char>(pattern.back())) %
                           kSlots;
  Entry& entry = entries_[slot];
  if (entry.text != pattern) {
    entry.parsed = parse_format_pattern(pattern);
    entry.text = pattern;
  }
  return entry.parsed;
}

}  // namespace felt
