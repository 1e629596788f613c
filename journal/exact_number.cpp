// Exact texts for Double; see exact_number.h.
#include "journal/exact_number.h"

#include <cstdio>
#include <cstdlib>

namespace felt::journal {

std::string exact_text(Double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La", v.value());
  return buffer;
}

std::optional<Double> from_exact_text(std::string_view text) {
  const std::string owned(text);
  char* end = nullptr;
  const long double v = std::strtold(owned.c_str(), &end);
  if (owned.empty() || end != owned.c_str() + owned.size()) return std::nullopt;
  // Already a 56-bit value when it came from exact_text, so this rounding changes nothing.
  return Double::from_long_double(v);
}

}  // namespace felt::journal
