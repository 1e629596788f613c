// Which cells of a new frame the renderer sends to the terminal: a pure decision over the frame
// shown and the frame wanted, so that a table can test it.
#pragma once

#include <array>

#include "console/screen.h"

namespace felt {

using Frame = std::array<Cell, kRows * kColumns>;
using CellMask = std::array<bool, kRows * kColumns>;

// Whether the terminal shows the two cells alike. A blank (code 0 draws one too) shows only its
// background: blink and brightness act on the foreground. In monochrome a background is only
// "reversed or not".
bool looks_same(Cell a, Cell b, bool monochrome);

// The cells to draw to turn `shown` into `wanted`: every cell that looks different, and no cell
// that looks the same, except a run of such cells between two cells that change on the same row.
// The renderer writes straight through a short run like that; left in its old colours, the run
// would cost two colour changes instead of none.
CellMask cells_to_draw(const Frame& shown, const Frame& wanted, bool monochrome);

}  // namespace felt
