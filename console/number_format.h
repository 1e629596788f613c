// Numbers to text and back, to the character: the free form (screen and statistics files), the
// reading of a number from text, and the format patterns ("##", "$$##,###,###-", ...). Pure
// functions of plain values; the console's write_number/write_formatted put their text on screen.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/number.h"

namespace felt {

// Free form: sign character (blank or "-") then the digits, no trailing blank.
std::string number_to_text(Int16 v);
std::string number_to_text(Single v);
std::string number_to_text(Double v);

// The number that the text begins with, rounded to the kind; "Overflow" (6) out of range: for
// the reals from 2^127 on (about 1.7E+38), for integers outside -32768..32767 after rounding
// halves away from zero. Blanks, tabs and line feeds are skipped anywhere.
Int16 text_to_integer(std::string_view text);
Single text_to_single(std::string_view text);
Double text_to_double(std::string_view text);

// A real converted to a 16-bit integer (halves away from zero); "Overflow" out of range.
Int16 to_integer(long double v);

// Toward zero after the third decimal, as a cut of the free-form text would, in either form (the
// craps table keeps its to-date totals so). Values from 1D+16 on, which the free form writes with a
// positive exponent, are kept as they are.
Double cut_to_three_decimals(Double value);

// The pattern's literals and the number laid out in its field, no trailing blank.
// A pattern without a field is "Illegal function call" (5).
std::string format_number(std::string_view pattern, Int16 v);
std::string format_number(std::string_view pattern, Single v);
std::string format_number(std::string_view pattern, Double v);

// A pattern's field, found once: the literals before it, the text after it, and how it lays a
// number out. The tables write the same few patterns at every roll.
struct FormatPattern {
  std::size_t field_begin = 0;  // the literals end here
  std::size_t field_end = 0;    // the trailing text (written as it stands) starts here
  int width = 0;                // positions before the point
  int decimals = 0;
  bool has_point = false;
  bool dollar = false;  // "$$"
  bool commas = false;
  bool trailing_sign = false;
};

// "Illegal function call" (5) for a pattern without a field.
FormatPattern parse_format_pattern(std::string_view pattern);
// As above, with the pattern already parsed (`parsed` must come from this `pattern`).
std::string format_number(std::string_view pattern, const FormatPattern& parsed, Int16 v);
std::string format_number(std::string_view pattern, const FormatPattern& parsed, Single v);
std::string format_number(std::string_view pattern, const FormatPattern& parsed, Double v);

// The patterns met so far, by their text, each parsed once. A fixed number of slots: a pattern
// that lands on a slot another holds replaces it, so the cache never grows.
class FormatPatternCache {
 public:
  const FormatPattern& parsed(std::string_view pattern);

 private:
  static constexpr std::size_t kSlots = 32;
  struct Entry {
    std::string text;  // empty: a free slot (an empty pattern is refused before the lookup)
    FormatPattern parsed;
  };
  std::array<Entry, kSlots> entries_{};
};

}  // namespace felt
