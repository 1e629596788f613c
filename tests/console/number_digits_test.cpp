// The numbers' two paths held to each other: the 128-bit digits against the big integer, and the
// format patterns laid out in integers against the digit-string layout. A fast path may decline
// a value (the general path then answers), but wherever it answers it must say the same; and the
// amounts the tables show must take it, or it saves nothing.
#include "console/number_digits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/error.h"
#include "console/number_format.h"

namespace felt {
namespace {

// Every pattern the tables write, and the edge widths around them.
constexpr const char* kPatterns[] = {
    "##", "###", "#####", "######", "#######", "########",  // counts and stakes
    "######,###.##", "####.#", "###,###.##-", "$#####",      // banks, rates, takes
    "$$########.##-", "$$##,###,###-",                       // house figures
    "#", ".##", "#.###", "##.#-", "Total: ###.## each",      // one place, no whole part, literals
    "#,###,###,###,###,###.###",                             // wider than any 64-bit whole part
};

// Values at the edges: zero both ways, the rounding halves of each decimal place, carries that
// add a digit, the kinds' largest and smallest, and the integers' ends.
std::vector<long double> edge_values() {
  std::vector<long double> v = {0.0L,   -0.0L,    0.5L,       -0.5L,      0.05L,     0.005L,
                                0.0049L, 0.045L,  0.995L,     9.995L,     99.95L,    999.5L,
                                2.675L,  1.005L,  0.125L,     0.375L,     1e-3L,     1e-7L,
                                1e-12L,  1e-30L,  9999999.0L, 99999.995L, 999999.99L, 1e6L,
                                1e9L,    1e15L,   1e16L,      1e18L,      1e19L,     1e20L,
                                1e30L,   32767.0L, -32768.0L, 16777216.0L, 16777217.0L};
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  for (long double x : {static_cast<long double>(FLT_MAX), static_cast<long double>(FLT_MIN),
                        static_cast<long double>(FLT_TRUE_MIN), 1.7e38L}) {
    v.push_back(x);
    v.push_back(-x);
  }
  return v;
}

// Amounts as the tables keep them: whole and cent amounts up to a million either way, then a
// spread of arbitrary bit patterns (fixed seed) for the reals.
std::vector<long double> money_values() {
  std::vector<long double> v;
  for (long cents = -100'000'000; cents <= 100'000'000; cents += 9'973) {
    v.push_back(static_cast<long double>(cents) / 100.0L);
  }
  for (int k = -2000; k <= 2000; ++k) v.push_back(k);
  return v;
}

std::vector<Single> random_singles() {
  std::mt19937 bits(20261218);
  std::vector<Single> v;
  while (v.size() < 20'000) {
    const std::uint32_t b = bits();
    Single x = 0.0F;
    std::memcpy(&x, &b, sizeof x);
    if (std::isfinite(x) && std::fabs(x) < 1.7e38F) v.push_back(x);
  }
  return v;
}

std::vector<Double> random_doubles() {
  std::mt19937_64 bits(20261218);
  std::uniform_int_distribution<int> exponent(-70, 70);
  std::vector<Double> v;
  for (int i = 0; i < 20'000; ++i) {
    const long double m = static_cast<long double>(bits() >> 11) / 9007199254740992.0L;  // [0, 1)
    v.push_back(Double::from_long_double(std::ldexp(m, exponent(bits)) * (i % 2 ? -1 : 1)));
  }
  return v;
}

Double double_of(long double x) { return Double::from_long_double(x); }

template <class V>
void expect_same_digits(V v, const std::string& label) {
  const ScaledReal r = scaled_real(v);
  if (r.m == 0) return;
  if (const std::optional<std::uint64_t> fast = scaled_digits_fast(r.m, r.q, r.p)) {
    EXPECT_EQ(*fast, scaled_digits_big(r.m, r.q, r.p))
        << label << " m=" << r.m << " q=" << r.q << " p=" << r.p;
  }
}

TEST(ScaledDigits, TheFastPathAgreesWithTheBigInteger) {
  for (long double x : edge_values()) {
    expect_same_digits(static_cast<Single>(x), "single " + std::to_string(static_cast<double>(x)));
    expect_same_digits(double_of(x), "double " + std::to_string(static_cast<double>(x)));
  }
  for (Single x : random_singles()) expect_same_digits(x, "single " + std::to_string(x));
  for (Double x : random_doubles()) {
    expect_same_digits(x, "double " + std::to_string(static_cast<double>(x.value())));
  }
}

TEST(ScaledDigits, FastPathDeclinesWhatItCannotHold) {
  struct Case {
    std::uint64_t m;
    int q;
    int p;
  } const cases[] = {
      {1, 0, -1},                  // dividing by ten is the big integer's
      {1, 0, 20},                  // 10^20 is beyond a 64-bit power
      {UINT64_MAX, 1, 0},          // the shift overflows 64 bits
      {1, 64, 0},                  // a shift of the whole word
      {UINT64_MAX, 0, 19},         // N would need more than 64 bits
      {1, -200, 0},                // a shift beyond 128 bits
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(scaled_digits_fast(c.m, c.q, c.p).has_value())
        << "m=" << c.m << " q=" << c.q << " p=" << c.p;
  }
  // At its edges it still answers, and answers right.
  const Case held[] = {{UINT64_MAX, 0, 0}, {1, 63, 0}, {(1ULL << 60) + 1, -127, 19},
                       {3, -1, 0}, {5, -2, 0}, {7, -3, 1}};  // halves to even, up and down
  for (const Case& c : held) {
    const std::optional<std::uint64_t> fast = scaled_digits_fast(c.m, c.q, c.p);
    ASSERT_TRUE(fast.has_value()) << "m=" << c.m << " q=" << c.q << " p=" << c.p;
    EXPECT_EQ(*fast, scaled_digits_big(c.m, c.q, c.p)) << "m=" << c.m << " q=" << c.q;
  }
}

TEST(ScaledDigits, EveryAmountTheTablesShowTakesTheFastPath) {
  for (long double x : money_values()) {
    for (const ScaledReal& r : {scaled_real(static_cast<Single>(x)), scaled_real(double_of(x))}) {
      if (r.m == 0) continue;
      EXPECT_TRUE(scaled_digits_fast(r.m, r.q, r.p).has_value()) << static_cast<double>(x);
    }
  }
}

template <class V>
void expect_same_text(const char* pattern, V v, const std::string& label) {
  const FormatPattern parsed = parse_format_pattern(pattern);
  if (const std::optional<std::string> fast = format_number_fast(pattern, parsed, v)) {
    EXPECT_EQ(*fast, format_number_general(pattern, parsed, v))
        << "pattern \"" << pattern << "\" " << label;
  }
}

TEST(FormatPaths, IntegersAgreeWithTheDigitStringLayout) {
  std::vector<long double> values = edge_values();
  const std::vector<long double> money = money_values();
  values.insert(values.end(), money.begin(), money.end());
  for (const char* pattern : kPatterns) {
    for (long double x : values) {
      const std::string label = std::to_string(static_cast<double>(x));
      expect_same_text(pattern, static_cast<Single>(x), "single " + label);
      expect_same_text(pattern, double_of(x), "double " + label);
    }
    for (int k = -32768; k <= 32767; k += 7) {
      expect_same_text(pattern, static_cast<Int16>(k), "integer " + std::to_string(k));
    }
    for (Int16 k : {Int16{-32768}, Int16{-1}, Int16{0}, Int16{32767}}) {
      expect_same_text(pattern, k, "integer " + std::to_string(k));
    }
  }
}

TEST(FormatPaths, ArbitraryRealsAgreeWithTheDigitStringLayout) {
  for (const char* pattern : kPatterns) {
    for (Single x : random_singles()) expect_same_text(pattern, x, "single " + std::to_string(x));
    for (Double x : random_doubles()) {
      expect_same_text(pattern, x, "double " + std::to_string(static_cast<double>(x.value())));
    }
  }
}

TEST(FormatPaths, AmountsThatFitTheirFieldTakeTheFastPath) {
  // A bank of -999,999.99 to 999,999.99 in "###,###.##-", a stake in "###".
  const FormatPattern bank = parse_format_pattern("###,###.##-");
  const FormatPattern stake = parse_format_pattern("###");
  for (long double x : money_values()) {
    if (std::fabs(x) >= 999'999.99L) continue;
    EXPECT_TRUE(format_number_fast("###,###.##-", bank, static_cast<Single>(x)).has_value())
        << static_cast<double>(x);
  }
  for (int k = -99; k <= 999; ++k) {
    EXPECT_TRUE(format_number_fast("###", stake, static_cast<Int16>(k)).has_value()) << k;
  }
  // Too wide for its field: the "%" forms are the general path's.
  EXPECT_FALSE(format_number_fast("##", stake, Int16{1000}).has_value());
  EXPECT_EQ(format_number("##", Int16{1000}), "%1000");
}

TEST(FormatPatternCache, SameTextAsParsingEachTime) {
  FormatPatternCache cache;
  // Twice over, so the second round reads from the cache, and with patterns that share a length
  // and end characters (one slot), which must never be mistaken for each other.
  for (int round = 0; round < 2; ++round) {
    for (const char* pattern : {"###", "#,#", "$$##,###,###-", "##", "#.#", "#,#.#"}) {
      const FormatPattern& parsed = cache.parsed(pattern);
      for (Single x : {0.0F, -1.5F, 1234.5F, 0.05F}) {
        EXPECT_EQ(format_number(pattern, parsed, x), format_number(pattern, x))
            << "pattern \"" << pattern << "\" " << x;
      }
    }
  }
  for (const char* bad : {"", "abc", "$"}) {
    try {
      cache.parsed(bad);
      ADD_FAILURE() << "pattern \"" << bad << "\" has no field";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, 5) << "pattern \"" << bad << "\"";
    }
  }
}

}  // namespace
}  // namespace felt
