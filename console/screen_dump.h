// The screen as text, as a person would read it (25 lines of 80 glyphs in UTF-8) or cell by cell
// (per cell four hex digits: code then attribute). Used by scripted mode and by golden tests.
#pragma once

#include <string>

namespace felt {

class Screen;

std::string dump_glyphs(const Screen& screen);
std::string dump_cells(const Screen& screen);

}  // namespace felt
