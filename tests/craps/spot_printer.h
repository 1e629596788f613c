// Spots print as their number in failure messages. In the spots' own namespace, where GoogleTest
// looks for a printer.
#pragma once

#include <ostream>

#include "craps/spot.h"

namespace felt::craps {

inline void PrintTo(Spot spot, std::ostream* os) { *os << "spot " << number(spot); }

}  // namespace felt::craps
