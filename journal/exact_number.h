// A 56-bit Double as text that gives it back bit for bit. The statistics file's free form keeps
// only 16 digits, too few for 56 bits; the journal stores the value's exact binary digits as a
// hexadecimal floating-point text ("0xc.8p-3") beside a REAL for queries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/number.h"

namespace felt::journal {

std::string exact_text(Double v);
// The value the text holds; none for a text that is not one.
std::optional<Double> from_exact_text(std::string_view text);

}  // namespace felt::journal
