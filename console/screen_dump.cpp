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

namespace {

template <class CellAt>
std::string cells_text(CellAt cell_at) {
  std::string out;
  out.reserve(kRows * kColumns * 5);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = cell_at(r, c);
      char field[8];
      std::snprintf(field, sizeof field, "%02X%02X", cell.code, cell.attr);
      if (c > 1) out += ' ';
      out += field;
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string dump_cells(const Screen& screen) {
  return cells_text([&](int r, int c) -> const Cell& { return screen.cell(r, c); });
}

std::string dump_cells(std::span<const Cell> row_major) {
  return cells_text([&](int r, int c) -> const Cell& {
    return row_major[static_cast<std::size_t>((r - 1) * kColumns + (c - 1))];
  });
}

}  // namespace felt
