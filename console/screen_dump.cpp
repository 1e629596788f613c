// The screen as text for scripted runs and golden files: glyphs as a person sees them, or each
// cell's code and attribute in hex when the colours are the point.
#include "console/screen_dump.h"

#include <cstdio>

#include "console/cp437.h"
#include "console/screen.h"

namespace felt {

std::string dump_glyphs(const Screen& screen) {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) out += cp437_to_utf8(screen.cell(r, c).code);
    out += '\n';
  }
  return out;
}

std::string dump_cells(const Screen& screen) {
  std::string out;
  out.reserve(kRows * kColumns * 5);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = screen.cell(r, c);
      char field[8];
      std::snprintf(field, sizeof field, "%02X%02X", cell.code, cell.attr);
      if (c > 1) out += ' ';
      out += field;
    }
    out += '\n';
  }
  return out;
}

}  // namespace felt
