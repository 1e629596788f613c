// Numbers as the narration says them: money as plain figures (whole dollars without cents, else
// two decimals), dice and limits as words, lists of numbers joined for the ear.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace felt::narration {

// 10, 0.5 -> "0.50", -20, 12.3 -> "12.30": rounded to the cent, a whole amount without its cents.
std::string money_text(long double amount);

// 1..12 as words ("one" ... "twelve"); other numbers as figures.
std::string number_word(int n);

// "3, 17 and 40"; "" for none.
std::string joined(const std::vector<std::string>& items, std::string_view last = " and ");

}  // namespace felt::narration
