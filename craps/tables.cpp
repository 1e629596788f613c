// Compile-time checks of the constant tables (a wrong width would otherwise show only as a
// misdrawn screen), and the key-code rule.
#include "craps/tables.h"

namespace felt::craps {
namespace {

consteval bool all_labels_full_width() {
  for (std::string_view s : label_table)
    if (s.size() != static_cast<std::size_t>(kLabelWidth)) return false;
  return true;
}
static_assert(all_labels_full_width());

// The spot names follow the layout's order, which the enumeration spells out.
static_assert(label_table[number(Spot::place4)].starts_with("Box # 4 to come"));
static_assert(label_table[number(Spot::lay10)].starts_with("Box #10 don't come"));
static_assert(label_table[number(Spot::dont_pass)].starts_with("Don't Pass Bar"));
static_assert(label_table[number(Spot::any_eleven)].starts_with("Any Eleven"));
static_assert(label_table[number(Spot::hard_ten)].starts_with("Hardway Ten"));
static_assert(label_table[number(Spot::hard_eight)].starts_with("Hardway Eight"));
static_assert(label_table[number(Spot::box_cars)].starts_with("Box Cars"));

}  // namespace

int key_code_of(std::string_view key) {
  if (key.empty()) return 0;
  int code = static_cast<unsigned char>(key[0]);
  if (code > 96) code -= 32;
  return code;
}

}  // namespace felt::craps
