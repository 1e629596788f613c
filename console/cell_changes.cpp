// Why blanks matter: the games rewrite many blanks in other colours (clearing a prompt in the
// colour of whatever comes next), which a person cannot see but which would cost a cursor move and
// a colour change each time they were sent.
#include "console/cell_changes.h"

namespace felt {

namespace {

bool blank(Cell c) { return c.code == 0 || c.code == 32; }

int background_shown(Cell c, bool monochrome) {
  const int background = (c.attr >> 4) & 0x07;
  return monochrome ? (background != 0 ? 1 : 0) : background;
}

enum class Change { none, unseen, seen };

}  // namespace

bool looks_same(Cell a, Cell b, bool monochrome) {
  if (a == b) return true;
  return blank(a) && blank(b) && background_shown(a, monochrome) == background_shown(b, monochrome);
}

CellMask cells_to_draw(const Frame& shown, const Frame& wanted, bool monochrome) {
  CellMask draw{};
  for (int row = 0; row < kRows; ++row) {
    std::array<Change, kColumns> change{};
    for (int c = 0; c < kColumns; ++c) {
      const int i = row * kColumns + c;
      change[c] = shown[i] == wanted[i]                          ? Change::none
                  : looks_same(shown[i], wanted[i], monochrome) ? Change::unseen
                                                                 : Change::seen;
    }
    for (int c = 0; c < kColumns;) {
      if (change[c] != Change::unseen) {
        draw[row * kColumns + c] = change[c] == Change::seen;
        ++c;
        continue;
      }
      int end = c;
      while (end < kColumns && change[end] == Change::unseen) ++end;
      const bool between = c > 0 && change[c - 1] == Change::seen && end < kColumns &&
                           change[end] == Change::seen;
      for (; c < end; ++c) draw[row * kColumns + c] = between;
    }
  }
  return draw;
}

}  // namespace felt
