// Labels; the numeric tables are constexpr in tables.h.
#include "keno/tables.h"

namespace felt::keno {

std::string number_label(int n) {
  std::string digits = std::to_string(n);
  return std::string(digits.size() < 3 ? 3 - digits.size() : 0, ' ') + digits;
}

}  // namespace felt::keno
