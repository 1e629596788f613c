/*
 * Turns amounts, small counts and lists into the pieces of text that narration sentences are built
 * from, with no state kept between calls.
 */
#include "narration/spoken_numbers.h"

#include <cmath>
#include <cstdio>

namespace felt::narration {

std::string money_text(long double amount) {
  const long long cents = std::llround(amount * 100.0L);
  const long long whole = cents / 100;
  const long long part = std::llabs(cents % 100);
  // Division truncates toward zero, so -0.50 gives whole 0, whose text has no minus; -12.30
  // already carries it in -12.
  std::string text = (cents < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
  if (part != 0) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, ".%02lld", part);
    text += buffer;
  }
  return text;
}

std::string number_word(int n) {
  static constexpr const char* kWords[] = {"zero", "one", "two",   "three", "four",   "five",  "six",
                                           "seven", "eight", "nine", "ten",  "eleven", "twelve"};
  if (n >= 0 && n <= 12) return kWords[n];
  return std::to_string(n);
}

std::string joined(const std::vector<std::string>& items, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The last gap takes its own separator: two items give "3 and 17".
    if (i > 0) out += i + 1 == items.size() ? std::string(last) : std::string(", ");
    out += items[i];
  }
  return out;
}

}  // namespace felt::narration
