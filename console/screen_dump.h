// The screen as text, as a person would read it (25 lines of 80 glyphs in UTF-8) or cell by cell
// (per cell four hex digits: code then attribute). Used by scripted mode and by golden tests.
#pragma once

#include <span>
#include <string>

namespace felt {

class Screen;
struct Cell;

std::string dump_glyphs(const Screen& screen);
std::string dump_cells(const Screen& screen);
// The same for cells kept row after row elsewhere (a copy of a screen sent over the wire).
std::string dump_cells(std::span<const Cell> row_major);

}  // namespace felt
