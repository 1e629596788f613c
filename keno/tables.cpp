// Labels and key values; the numeric tables are constexpr in tables.h.
#include "keno/tables.h"

namespace felt::keno {

std::string number_label(int n) {
  std::string digits = std::to_string(n);
  return std::string(digits.size() < 3 ? 3 - digits.size() : 0, ' ') + digits;
}

std::string function_key(int n) {
  return std::string{'\0', static_cast<char>(58 + n)};
}

std::string back_tab() { return std::string{'\0', '\x0f'}; }

}  // namespace felt::keno
