// Compile-time checks of the constant tables (a wrong width or a mistyped scan code would
// otherwise show only as a misdrawn screen or a dead key), and the key-code rule.
#include "craps/tables.h"

namespace felt::craps {
namespace {

consteval bool all_labels_full_width() {
  for (std::string_view s : label_table)
    if (s.size() != static_cast<std::size_t>(kLabelWidth)) return false;
  return true;
}
static_assert(all_labels_full_width());

consteval bool function_keys_follow_scan_codes() {
  for (int n = 1; n <= 10; ++n) {
    const std::string_view k = function_key[n];
    if (k.size() != 2 || k[0] != '\0' || static_cast<unsigned char>(k[1]) != 58 + n) return false;
  }
  return true;
}
static_assert(function_keys_follow_scan_codes());

}  // namespace

int key_code_of(std::string_view key) {
  if (key.empty()) return 0;
  int code = static_cast<unsigned char>(key[0]);
  if (code > 96) code -= 32;
  return code;
}

}  // namespace felt::craps
