// Numbers to text and back, to the character: the free form (screen and statistics files), the
// reading of a number from text, and the format patterns ("##", "$$##,###,###-", ...). Pure
// functions of plain values; the console's write_number/write_formatted put their text on screen.
#pragma once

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

}  // namespace felt
