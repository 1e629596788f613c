// The text forms of numbers, character for character: free form, reading, format patterns.
#include "console/number_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/error.h"

namespace felt {
namespace {

// The nearest value of the kind to a decimal text: singles and integers through the C library,
// so these tables do not lean on text_to_number; doubles have no other route.
Single single_of(const char* text) { return std::strtof(text, nullptr); }
Double double_of(const char* text) { return text_to_double(text); }

template <class F>
int error_number_of(F&& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

// --- free form ---

TEST(NumberToText, Integers) {
  struct Case {
    Int16 value;
    const char* expected;
  };
  const Case cases[] = {
      {0, " 0"},           {5, " 5"},           {-5, "-5"},
      {32767, " 32767"},   {-32768, "-32768"}, {100, " 100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_to_text(c.value), c.expected) << "value " << c.value;
  }
}

TEST(NumberToText, Singles) {
  struct Case {
    Single value;
    const char* expected;
  };
  const Case cases[] = {
      {0.0F, " 0"},
      {-0.0F, " 0"},
      {1234.5F, " 1234.5"},
      {0.1F, " .1"},
      {0.5F, " .5"},
      {0.05F, " .05"},
      {-0.001F, "-.001"},
      {-0.0004F, "-.0004"},  // no blank before the minus
      {1.0F / 3.0F, " .3333333"},
      {2.0F / 3.0F, " .6666667"},
      // switch to the exponent form at eight digits before the point or beyond seven decimals
      {1234567.0F, " 1234567"},
      {9999999.0F, " 9999999"},
      {10000000.0F, " 1E+07"},
      {12345678.0F, " 1.234568E+07"},
      {16777216.0F, " 1.677722E+07"},
      {0.0000001F, " .0000001"},
      {0.00000012F, " 1.2E-07"},
      {0.00000001F, " 1E-08"},
      {1E+38F, " 1E+38"},
      {-12345678.0F, "-1.234568E+07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_to_text(c.value), c.expected) << "value " << c.value;
  }
}

TEST(NumberToText, Doubles) {
  struct Case {
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"0", " 0"},
      {"123456789.12", " 123456789.12"},
      {"1E+15", " 1000000000000000"},
      {"1E+16", " 1D+16"},
      {"12345678901234567", " 1.234567890123457D+16"},
      {"0.0000000000000001", " .0000000000000001"},
      {"1E-17", " 1D-17"},
      {"-2.5", "-2.5"},
      // a 56-bit mantissa carries these totals without noise (binary64 would not)
      {"0.07", " .07"},
      {"0.56", " .56"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_to_text(double_of(c.value)), c.expected) << "value " << c.value;
  }
}

TEST(NumberToText, DoubleArithmeticStaysOnTheShortDigits) {
  // To-date totals grow by additions; 0.01 added seven times must still print as .07.
  Double total;
  for (int i = 0; i < 7; ++i) total += double_of("0.01");
  EXPECT_EQ(number_to_text(total), " .07");
  EXPECT_EQ(number_to_text(double_of("0.5") + double_of("0.06")), " .56");
  EXPECT_EQ(number_to_text(Double(1) / Double(3)), " .3333333333333333");
  EXPECT_EQ(number_to_text(double_of("1.1") * double_of("1.1")), " 1.21");
  EXPECT_EQ(number_to_text(Double(Single{0.1F})), " .1000000014901161");
}

// --- reading ---

TEST(TextToNumber, Integers) {
  struct Case {
    const char* text;
    Int16 expected;
  };
  const Case cases[] = {
      // plain, signs, skipped blanks, tabs and line feeds
      {"5", 5},
      {" -5", -5},
      {"+7", 7},
      {"1 2 3", 123},
      {"\t-\n4 2", -42},
      // reading stops at what cannot continue the number
      {"12abc", 12},
      {"1,000", 1},
      {"1.2.3", 1},
      {"1-2", 1},
      {"--5", 0},
      {"", 0},
      {"abc", 0},
      {".", 0},
      {"1E", 1},
      {"1E+", 1},
      {"1E2", 100},
      {"1d2", 100},
      {"15e-1", 2},
      // halves away from zero
      {"2.5", 3},
      {"-2.5", -3},
      {"12.5", 13},
      {"2.49999", 2},
      {"0.5", 1},
      {"-0.4", 0},
      // the edges of the range
      {"32767", 32767},
      {"-32768", -32768},
      {"32767.4", 32767},
      {"-32768.4", -32768},
      {"0.00001E5", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_to_integer(c.text), c.expected) << "text \"" << c.text << '"';
  }
}

TEST(TextToNumber, Reals) {
  struct Case {
    const char* text;
    const char* single_form;  // free form of the single read
    const char* double_form;  // free form of the double read
  };
  const Case cases[] = {
      {"1234.5", " 1234.5", " 1234.5"},
      {" - 0 . 0 0 1", "-.001", "-.001"},
      {"1.2345678901234567", " 1.234568", " 1.234567890123457"},
      {"1,5", " 1", " 1"},
      {"1E", " 1", " 1"},
      {"2.5d-3", " .0025", " .0025"},
      {"1e38", " 1E+38", " 1D+38"},
      {"-1.7E+38", "-1.7E+38", "-1.7D+38"},
      {"x1", " 0", " 0"},
      {"1e-99999", " 0", " 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_to_text(text_to_single(c.text)), c.single_form) << '"' << c.text << '"';
    EXPECT_EQ(number_to_text(text_to_double(c.text)), c.double_form) << '"' << c.text << '"';
  }
}

TEST(TextToNumber, RoundsToTheNearestValueOfTheKind) {
  EXPECT_EQ(text_to_single("0.1"), 0.1F);
  EXPECT_EQ(text_to_single("16777217"), 16777216.0F);  // halfway: to even
  EXPECT_EQ(text_to_single("16777219"), 16777220.0F);
  // 2^56 + 1 lies halfway between two 56-bit neighbours: to even, down
  EXPECT_EQ(text_to_double("72057594037927937").value(), 72057594037927936.0L);
  // 2^56 + 3 is halfway too: to even, up
  EXPECT_EQ(text_to_double("72057594037927939").value(), 72057594037927940.0L);
  // just above halfway by less than a 64-bit step: up
  EXPECT_EQ(text_to_double("72057594037927937.0000001").value(), 72057594037927938.0L);
}

TEST(TextToNumber, OverflowIsErrorSix) {
  const char* integers[] = {"32768", "-32769", "32767.5", "-32768.5", "1E5", "999999999999"};
  for (const char* text : integers) {
    EXPECT_EQ(error_number_of([&] { text_to_integer(text); }), kOverflow) << text;
  }
  const char* reals[] = {"1.8E+38", "-1E+39", "1D400", "3.4E38"};
  for (const char* text : reals) {
    EXPECT_EQ(error_number_of([&] { text_to_single(text); }), kOverflow) << text;
    EXPECT_EQ(error_number_of([&] { text_to_double(text); }), kOverflow) << text;
  }
}

TEST(ToInteger, RoundsHalvesAwayFromZeroAndChecksTheRange) {
  EXPECT_EQ(to_integer(2.5L), 3);
  EXPECT_EQ(to_integer(-2.5L), -3);
  EXPECT_EQ(to_integer(2.4999L), 2);
  EXPECT_EQ(to_integer(32767.4L), 32767);
  EXPECT_EQ(to_integer(-32768.4L), -32768);
  EXPECT_EQ(error_number_of([] { to_integer(32767.5L); }), kOverflow);
  EXPECT_EQ(error_number_of([] { to_integer(-32768.5L); }), kOverflow);
}

TEST(TextToNumber, ReadsBackItsOwnFreeForm) {
  // Values of at most 7 (16) significant digits come back unchanged; longer ones come back as
  // the value nearest the digits shown, whose free form is the same text.
  const Single exact_singles[] = {0.1F, 1.2E-07F, -0.001F, 1E+38F, 2.675F, 1234.5F};
  for (Single v : exact_singles) {
    EXPECT_EQ(text_to_single(number_to_text(v)), v) << number_to_text(v);
  }
  const char* exact_doubles[] = {"123456789.12", "0.07", "1E-17", "-2.675", "1234567890123456"};
  for (const char* text : exact_doubles) {
    const Double v = double_of(text);
    EXPECT_EQ(text_to_double(number_to_text(v)), v) << number_to_text(v);
  }
  const Single long_singles[] = {1.0F / 3.0F, 12345678.0F, 16777216.0F};
  for (Single v : long_singles) {
    const std::string text = number_to_text(v);
    EXPECT_EQ(number_to_text(text_to_single(text)), text);
  }
  const Double long_double = Double(2) / Double(3);
  const std::string text = number_to_text(long_double);
  EXPECT_EQ(number_to_text(text_to_double(text)), text);
}

// --- format patterns ---

enum class Kind { integer, single, dbl };

struct FormatCase {
  const char* pattern;
  Kind kind;
  const char* value;
  const char* expected;
};

std::string format(const FormatCase& c) {
  switch (c.kind) {
    case Kind::integer:
      return format_number(c.pattern, static_cast<Int16>(std::strtol(c.value, nullptr, 10)));
    case Kind::single:
      return format_number(c.pattern, single_of(c.value));
    case Kind::dbl:
      return format_number(c.pattern, double_of(c.value));
  }
  return {};
}

constexpr Kind I = Kind::integer;
constexpr Kind S = Kind::single;
constexpr Kind D = Kind::dbl;

TEST(FormatNumber, WorkedExamples) {
  const FormatCase cases[] = {
      {"##", S, "5", " 5"},
      {"##", S, "-5", "-5"},
      {"##", S, "99", "99"},
      {"##", S, "12.5", "13"},
      {"##", S, "0.5", " 1"},
      {"##", S, "-0.004", "-0"},
      {"##", S, "100", "%100"},
      {"##", S, "-10", "%-10"},
      {"##", S, "1234567", "% 1E+06"},

      {"###", S, "0", "  0"},
      {"###", S, "-5", " -5"},
      {"###", S, "999", "999"},
      {"###", S, "-99", "-99"},
      {"###", S, "1000", "%1000"},
      {"###", S, "-99.5", "%-100"},
      {"###", D, "1000000", "%1000000"},
      {"###", D, "10000000", "% 10D+06"},

      {"#####", S, "0", "    0"},
      {"#####", S, "1234.5", " 1235"},
      {"#####", S, "-1000", "-1000"},
      {"#####", S, "12345.678", "12346"},
      {"#####", I, "-10000", "%-10000"},

      {"######", S, "1000", "  1000"},
      {"######", S, "-12.5", "   -13"},
      {"######", S, "999999.995", "%1000000"},

      {"#######", S, "5", "      5"},
      {"#######", S, "1234567", "1234567"},
      {"#######", S, "12345678", "%12345678"},

      {"########", S, "0", "       0"},
      {"########", S, "1234.5", "    1235"},
      {"########", S, "12345678", "12345678"},
      {"########", D, "123456789", "%123456789"},
      {"########", D, "1E+12", "% 1000000D+06"},
      {"########", D, "-1E+12", "%-1000000D+06"},

      {"####.#", S, "0", "   0.0"},
      {"####.#", S, "12.5", "  12.5"},
      {"####.#", S, "0.05", "   0.1"},
      {"####.#", S, "-0.04", "  -0.0"},
      {"####.#", D, "99.96", " 100.0"},
      {"####.#", S, "1234.5", "1234.5"},
      {"####.#", S, "-1000", "%-1000.0"},
      {"####.#", S, "123456789", "% 123.5E+06"},

      {"$#####", I, "5", "$    5"},
      {"$#####", I, "-9999", "$-9999"},
      {"$#####", I, "32767", "$32767"},
      {"$#####", I, "-32768", "$%-32768"},

      {"$$##,###,###-", S, "0", "          $0 "},
      {"$$##,###,###-", S, "-5", "          $5-"},
      {"$$##,###,###-", S, "1000", "      $1,000 "},
      {"$$##,###,###-", S, "1234567", "  $1,234,567 "},
      {"$$##,###,###-", D, "123456789", "$123,456,789 "},
      {"$$##,###,###-", D, "1E+9", "%$1,000,000,000 "},
      {"$$##,###,###-", D, "-1E+10", "%$10,000,000,000-"},
      {"$$##,###,###-", D, "1E+13", "% $1000000000D+04 "},

      {"######,###.##", S, "0", "         0.00"},
      {"######,###.##", S, "-5", "        -5.00"},
      {"######,###.##", S, "1234.5", "     1,234.50"},
      {"######,###.##", S, "-1234.567", "    -1,234.57"},
      {"######,###.##", S, "0.125", "         0.13"},
      {"######,###.##", S, "2.675", "         2.68"},
      {"######,###.##", D, "2.675", "         2.67"},
      {"######,###.##", S, "1234567.8", " 1,234,567.75"},
      {"######,###.##", S, "12345678", "12,345,678.00"},
      {"######,###.##", D, "123456789", "%123,456,789.00"},

      {"$$########.##-", S, "0", "        $0.00 "},
      {"$$########.##-", S, "-5", "        $5.00-"},
      {"$$########.##-", S, "1234.5", "     $1234.50 "},
      {"$$########.##-", S, "-1234.567", "     $1234.57-"},
      {"$$########.##-", S, "0.125", "        $0.13 "},
      {"$$########.##-", S, "1E+9", "%$1000000000.00 "},

      {"###,###.##-", S, "0", "      0.00 "},
      {"###,###.##-", S, "-5", "      5.00-"},
      {"###,###.##-", S, "1000", "  1,000.00 "},
      {"###,###.##-", S, "12345.678", " 12,345.68 "},
      {"###,###.##-", D, "999999.994", "999,999.99 "},
      {"###,###.##-", S, "1234567", "%1,234,567.00 "},
      {"###,###.##-", S, "1E+9", "% 100000.00E+04 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format(c), c.expected) << "pattern \"" << c.pattern << "\" value " << c.value;
  }
}

TEST(FormatNumber, EdgesBeyondTheWorkedExamples) {
  const FormatCase cases[] = {
      // the minus of a value that rounds to zero goes behind with a trailing sign
      {"###.##-", S, "-0.001", "  0.00-"},
      // the field is filled exactly: no blank, no "0" before the point
      {"##", I, "-9", "-9"},
      {".##", S, "0.25", ".25"},
      // a carry that grows the digits before the point
      {"##.#", S, "99.96", "%100.0"},
      // commas only between groups of three
      {"#,###", I, "999", "  999"},
      {"#,###", I, "1000", "1,000"},
      // literals before the field, also letters; characters after it as they stand
      {"Bank ###", I, "42", "Bank  42"},
      {"##%", I, "7", " 7%"},
      // five positions too many switches to the exponent layout
      {"#", S, "99999", "%99999"},
      {"#", S, "999999", "% 1E+06"},
      {"$$#", S, "1234567", "% $1E+06"},
      // integers in the exponent layout use E
      {"#", I, "-32768", "%-3E+04"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format(c), c.expected) << "pattern \"" << c.pattern << "\" value " << c.value;
  }
}

TEST(FormatNumber, PatternWithoutFieldIsIllegalFunctionCall) {
  const char* patterns[] = {"", "abc", "$", "-", ",", "."};
  for (const char* pattern : patterns) {
    EXPECT_EQ(error_number_of([&] { format_number(pattern, Int16{1}); }), kIllegalFunctionCall)
        << '"' << pattern << '"';
  }
}

// --- the cut at the third decimal ---

TEST(CutToThreeDecimals, TowardZeroWhateverTheTextForm) {
  struct CutCase {
    const char* what;
    long double value;
    const char* expected;  // read as a double
  };
  const CutCase cases[] = {
      // Fixed form: exactly the text cut.
      {"cut, not rounded", 19.49999L, "19.499"},
      {"negative", -1234.56789L, "-1234.567"},
      {"whole number", 1234, "1234"},
      {"fewer decimals kept", 12.5L, "12.5"},
      {"below a thousandth", -0.0004L, "0"},
      {"sixteen digits", 123456789.1234567L, "123456789.123"},
      // Exponent form: the same cut on the decimal the text spells.
      {"small profit in exponent form", 0.05000001192092896L, ".05"},
      {"negative in exponent form", -0.01234567890123456L, "-.012"},
      {"tiny", 1e-17L, "0"},
      {"1D+16 unchanged", 1e16L, "1E16"},
      {"above 1D+16 unchanged", 12345678901234567.0L, "12345678901234567"},
  };
  for (const CutCase& c : cases) {
    const Double v = Double::from_long_double(c.value);
    EXPECT_EQ(cut_to_three_decimals(v), text_to_double(c.expected))
        << c.what << ": " << number_to_text(v) << " gave "
        << number_to_text(cut_to_three_decimals(v));
  }
}

}  // namespace
}  // namespace felt
